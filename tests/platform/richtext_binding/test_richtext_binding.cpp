// A rich-text edit bound to an RTF column: shows the row, starts the edit on the first
// change, writes on post and on moving, shows the stored text again on cancel.
#include "Dataset.h"
#include "RichTextBinding.h"
#include "RtfReader.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace zetan;

namespace {
QString rtfOf(const QString& text) {
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Carlito;}}\\f0 %1\\par}")
        .arg(text);
}
QString plain(const QString& rtf) {
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return doc.toPlainText().trimmed();
}
} // namespace

class TestRichTextBinding : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    Dataset ds;
    QString stored(int key) {
        QSqlQuery q(QSqlDatabase::database("texte"));
        q.exec(QString("SELECT T_TEXTE FROM Texte WHERE T_CLE = %1").arg(key));
        q.next();
        return q.value(0).toString();
    }

private slots:
    void initTestCase() {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "texte");
        db.setDatabaseName(tmp.filePath("t.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE Texte (T_CLE INTEGER PRIMARY KEY, T_TEXTE TEXT)"));
        q.prepare("INSERT INTO Texte VALUES (?, ?)");
        for (int i = 1; i <= 2; ++i) {
            q.addBindValue(i);
            q.addBindValue(rtfOf(QString("Texte %1 é").arg(i)));
            QVERIFY(q.exec());
        }
        ds.setConnectionName("texte");
        ds.setTableName("Texte");
        QVERIFY(ds.open());
    }

    void showsTypesAndPosts() {
        RichTextEdit edit;
        bindRichTextEdit(&edit, &ds, "T_TEXTE");
        QCOMPARE(edit.toPlainText(), QString("Texte 1 é"));
        ds.next();
        QCOMPARE(edit.toPlainText(), QString("Texte 2 é"));
        // The stored RTF is kept as it is until the user changes something.
        QCOMPARE(edit.rtf(), rtfOf("Texte 2 é"));

        edit.moveCursor(QTextCursor::End);
        edit.setFocus();
        QTest::keyClicks(&edit, " plus");
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(stored(2), rtfOf("Texte 2 é"));
        QVERIFY(ds.post());
        QCOMPARE(plain(stored(2)), QString("Texte 2 é plus"));

        // Moving to another row writes a pending change first.
        QTest::keyClicks(&edit, "!");
        ds.first();
        QCOMPARE(plain(stored(2)), QString("Texte 2 é plus!"));
        QCOMPARE(edit.toPlainText(), QString("Texte 1 é"));

        // Cancel shows the stored text again.
        QTest::keyClicks(&edit, "xyz");
        ds.cancel();
        QCOMPARE(edit.toPlainText(), QString("Texte 1 é"));
        QCOMPARE(plain(stored(1)), QString("Texte 1 é"));
    }

    void readOnlyEditChangesNothing() {
        RichTextEdit edit;
        edit.setReadOnly(true);
        bindRichTextEdit(&edit, &ds, "T_TEXTE");
        QTest::keyClicks(&edit, "abc");
        QCOMPARE(ds.state(), Dataset::State::Browse);
    }
};

QTEST_MAIN(TestRichTextBinding)
#include "test_richtext_binding.moc"
