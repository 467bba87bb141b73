// The settings file: defaults, exact section and key names, round trip, bad values.
#include "G_Code.h"
#include "IniFile.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace zetan;

// Each slot starts from init(), which points the application folder at the temporary directory and
// deletes any settings file there. It also resets G_Code::Settings to a default-constructed
// SettingsValues and puts a non-empty StudyPath in place, so a read that should clear it is seen
// to do so.
class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    // Replaces the whole settings file with raw bytes, so a test can feed the reader text that
    // WriteSettings would never produce. A failed open is recorded by QVERIFY, which returns from
    // this helper only.
    void writeIni(const QByteArray& text) {
        QFile f(G_Code::settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Returns the file's inode number from stat(), or 0 when stat fails. QFile::encodeName turns
    // the path into the local 8-bit file-name encoding that stat expects.
    static ino_t inode(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    // Returns the whole settings file decoded as UTF-8, or an empty string when it cannot be
    // opened, so a missing file makes every contains() check fail instead of aborting the test.
    QString iniText() {
        QFile f(G_Code::settingsFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // The folder must be set before the remove, because settingsFilePath() is built from it;
    // otherwise the file of an earlier folder could be the one deleted.
    void init() {
        G_Code::setApplicationFolder(tmp.path());
        G_Code::setSettingsFileName("zetan.ini");
        QFile::remove(G_Code::settingsFilePath());
        G_Code::Settings = SettingsValues();
        G_Code::StudyPath = "ancienne valeur";
    }

    // With no file at all, ReadSettings must fall back on every default and also empty the
    // StudyPath that init() filled.
    void defaultsWithoutAFile() {
        ReadSettings();
        const SettingsValues& s = G_Code::Settings;
        QCOMPARE(G_Code::StudyPath, QString());
        QCOMPARE(s.language, 1);
        QCOMPARE(s.width, 1114);
        QCOMPARE(s.height, 740);
        QVERIFY(s.printChartsCdfc && s.printChartsTaf && s.printChartsCco);
        QVERIFY(!s.gridsAsPictures);
        // The cover's author starts as the system account's name.
        QVERIFY(!s.author.isEmpty());
        QCOMPARE(s.author, defaultAuthor());
        QCOMPARE(s.taskStart, QDate::currentDate());
        QCOMPARE(s.taskEnd, QDate::currentDate().addDays(1));
        QCOMPARE(s.colour, 0);
        QCOMPARE(s.missionColour, 0);
        QVERIFY(s.missionText);
        // The default export folder is derived from the application folder, here the temporary
        // directory followed by "/Documents".
        QCOMPARE(s.exportFolder, tmp.path() + "/Documents");
    }

    // Each expected fragment spans several lines, so contains() also checks the order of keys
    // inside a section and that each section header comes right before its first key.
    void writtenFileKeepsTheExactNames() {
        ReadSettings();
        G_Code::StudyPath = "/études/café.abs";
        G_Code::Settings.width = 1300;
        G_Code::Settings.printChartsTaf = false;
        WriteSettings();
        const QString text = iniText();
        // Builds the date as WriteSettings is expected to write it: the system short format with a
        // two-digit year widened, so "dd/MM/yy" becomes "dd/MM/yyyy" before today is formatted.
        QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
        if (!format.contains("yyyy"))
            format.replace("yy", "yyyy");
        const QString today = QLocale::system().toString(QDate::currentDate(), format);
        // Guards the derivation itself: the formatted date must carry the four-digit year, or the
        // expected Planning line would not match a full-year date in the file.
        QVERIFY(today.contains(QString::number(QDate::currentDate().year())));
        for (const QString& expected :
             {QString("[Base projet]\nChemin=/études/café.abs\n"),
              QString("[Application]\nLangue=1\nHauteur=740\nLargeur=1300\n"),
              QString("[Cahier des charges]\nImprimer les graphiques=1\n"),
              QString("[Taf]\nImprimer les graphiques=0\n"),
              QString("[Cco]\nImprimer les graphiques=1\n"),
              QString("[Documents]\nGrilles en images=0\nEnregistrer aussi en PDF=0\n"),
              QString("[Planning]\nTâche Début=" + today + "\n"),
              QString("Couleur=0\nCouleur mission=0\nTexte mission=1\n"),
              QString("[Fiches projet]\nDossier=" + tmp.path() + "/Documents\n")})
            QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // Every value is set away from its default, except printChartsTaf, so a field that was written
    // but read back as its default would fail its comparison.
    void roundTrip() {
        ReadSettings();
        SettingsValues& s = G_Code::Settings;
        G_Code::StudyPath = "/tmp/étude 1.abs";
        s.language = 3;
        s.height = 600;
        s.width = 900;
        s.printChartsCdfc = false;
        s.printChartsCco = false;
        s.gridsAsPictures = true;
        s.alsoPdf = true;
        s.taskStart = QDate(2026, 3, 1);
        s.taskEnd = QDate(2026, 4, 15);
        s.colour = 255;
        s.missionColour = 65280;
        s.missionText = false;
        s.exportFolder = "/tmp/fiches";
        // Copy taken before the write, since G_Code::Settings is reset below and is the very
        // object the reader fills again.
        const SettingsValues written = s;
        WriteSettings();
        // Both globals are emptied before the read, so a value can only come back from the file,
        // not from memory.
        G_Code::Settings = SettingsValues();
        G_Code::StudyPath.clear();
        ReadSettings();
        QCOMPARE(G_Code::StudyPath, QString("/tmp/étude 1.abs"));
        QCOMPARE(s.language, written.language);
        QCOMPARE(s.height, written.height);
        QCOMPARE(s.width, written.width);
        QCOMPARE(s.printChartsCdfc, false);
        QCOMPARE(s.printChartsTaf, true);
        QCOMPARE(s.printChartsCco, false);
        QCOMPARE(s.gridsAsPictures, true);
        QCOMPARE(s.alsoPdf, true);
        QCOMPARE(s.taskStart, written.taskStart);
        QCOMPARE(s.taskEnd, written.taskEnd);
        QCOMPARE(s.colour, 255);
        QCOMPARE(s.missionColour, 65280);
        QCOMPARE(s.missionText, false);
        QCOMPARE(s.exportFolder, QString("/tmp/fiches"));
    }

    // The author as typed, accents and all; emptied, it stays empty (no name on the cover).
    void authorRoundTrip_data() {
        QTest::addColumn<QString>("author");
        QTest::newRow("accents") << "Hélène Lefèvre-Müller";
        QTest::newRow("emptied") << "";
    }
    void authorRoundTrip() {
        QFETCH(QString, author);
        ReadSettings();
        G_Code::Settings.author = author;
        WriteSettings();
        G_Code::Settings = SettingsValues();
        ReadSettings();
        QCOMPARE(G_Code::Settings.author, author);
        QVERIFY(iniText().contains("[Documents]\n"));
        QVERIFY(iniText().contains("Auteur=" + author + "\n"));
    }

    // Each value is malformed in its own way: a word for a number, an empty value, digits followed
    // by letters, a word for a flag, an impossible date, a word for a colour, and a line without
    // '='. Each field must keep its default, and the bad line must not stop the reading of the
    // others.
    void unreadableValuesGiveTheirDefaults() {
        writeIni("[Application]\nLangue=deux\nHauteur=\nLargeur=12px\n"
                 "[Taf]\nImprimer les graphiques=oui\n"
                 "[Cco]\nImprimer les graphiques=7\n"
                 "[Planning]\nTâche Début=31/02/99x\nCouleur=rouge\n"
                 "ligne sans signe égal\n");
        ReadSettings();
        const SettingsValues& s = G_Code::Settings;
        QCOMPARE(s.language, 1);
        QCOMPARE(s.height, 740);
        QCOMPARE(s.width, 1114);
        QCOMPARE(s.printChartsTaf, true);
        QCOMPARE(s.printChartsCco, true); // any non-zero integer reads as true
        QCOMPARE(s.taskStart, QDate::currentDate());
        QCOMPARE(s.colour, 0);
    }

    // The recent studies: newest first, each once however spelled, eight at most; a
    // hand-edited list with gaps and doubles reads the same way.
    void recentStudies() {
        const QString dir = tmp.path() + "/études";
        for (int i = 1; i <= 10; ++i)
            rememberRecentStudy(dir + QStringLiteral("/e%1.abs").arg(i));
        rememberRecentStudy(dir + "/../études//e4.abs");
        rememberRecentStudy(QString());
        const QStringList expected = {dir + "/e4.abs", dir + "/e10.abs", dir + "/e9.abs",
                                      dir + "/e8.abs", dir + "/e7.abs",  dir + "/e6.abs",
                                      dir + "/e5.abs", dir + "/e3.abs"};
        QCOMPARE(G_Code::Settings.recentStudies, expected);
        WriteSettings();
        const QString text = iniText();
        QVERIFY2(text.contains("[Études récentes]\nÉtude1=" + dir + "/e4.abs\nÉtude2=" + dir +
                               "/e10.abs\n"),
                 qPrintable(text));
        // Only eight entries exist, so no Étude9 key may be written.
        QVERIFY(!text.contains("Étude9"));
        G_Code::Settings = SettingsValues();
        ReadSettings();
        QCOMPARE(G_Code::Settings.recentStudies, expected);

        // The "/./" spelling must name the same entry as dir + "/e10.abs"; e10 leaves the list, so
        // 7 remain and e9 moves up to index 1.
        forgetRecentStudy(dir + "/./e10.abs");
        QCOMPARE(G_Code::Settings.recentStudies.size(), 7);
        WriteSettings();
        G_Code::Settings = SettingsValues();
        ReadSettings();
        QCOMPARE(G_Code::Settings.recentStudies.value(1), dir + "/e9.abs");
        QCOMPARE(G_Code::Settings.recentStudies.size(), 7);

        // The empty and blank entries are skipped and the second a.abs is dropped as a double. The
        // entry under Étude12 is not taken either, so only a and b remain, in key order.
        writeIni(("[Études récentes]\nÉtude1=" + dir + "/a.abs\nÉtude2=\nÉtude3=  \nÉtude4=" + dir +
                  "/b.abs\nÉtude5=" + dir + "/a.abs\nÉtude12=" + dir + "/c.abs\n")
                     .toUtf8());
        ReadSettings();
        QCOMPARE(G_Code::Settings.recentStudies, (QStringList{dir + "/a.abs", dir + "/b.abs"}));
    }

    // A section that the settings reader does not know must still be in the file after
    // WriteSettings has rewritten it.
    void otherKeysSurviveAWrite() {
        writeIni("[Base projet]\nChemin=/a.abs\n[Autre]\nclé=valeur\n");
        ReadSettings();
        WriteSettings();
        QVERIFY(iniText().contains("[Autre]\nclé=valeur\n"));
    }

    // The folder does not exist and WriteSettings does not create it, so the write fails, and the
    // check below shows that no file appears.
    void unwritableFileLosesTheRunSilently() {
        G_Code::setApplicationFolder(tmp.path() + "/dossier-inexistant");
        ReadSettings();
        G_Code::Settings.width = 1000;
        WriteSettings(); // no crash, no message, no file
        QVERIFY(!QFile::exists(G_Code::settingsFilePath()));
    }

    // The text begins with a byte-order mark and mixes CRLF with LF endings. Keys and values are
    // trimmed and only the first '=' splits, giving "v = w". The ';' line is a comment, and
    // section and key names match whatever their case.
    void iniFileParsing() {
        IniFile ini;
        ini.fromText(
            QString::fromUtf8("\xEF\xBB\xBF[A b]\r\n k = v = w \r\n;commentaire\n[A B]\nk2=x\n"));
        QCOMPARE(ini.value("A b", "k"), QString("v = w"));
        QCOMPARE(ini.value("a b", "K2"), QString("x"));
        QVERIFY(!ini.contains("A b", "commentaire"));
    }

    // What is written must read back as the same file, whatever was read.
    void iniFileReadsBackWhatItWrites_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // U+FEFF, the Unicode byte-order mark. It is stripped only as the file's very first
        // character.
        const QString bom(QChar(0xFEFF));
        QTest::newRow("mark at the start") << bom + "[a]\nk=v"
                                           << "[a]\nk=v\n";
        // Inside the file the mark is text: it makes no section and hides no key.
        QTest::newRow("mark opening a later line")
            << "[a]\n" + bom + " =x\n" + bom + " [b=c]\n" + bom + "[d]\n"
            << "[a]\n" + bom + "=x\n" + bom + " [b=c]\n";
        // Keys that are blank once trimmed, here a space and a tab, are dropped along with their
        // values.
        QTest::newRow("empty key") << "[a]\n =x\n\t= y\nk=v"
                                   << "[a]\nk=v\n";
        // With no closing bracket the line is not a section, so it splits at '=' into the key "[k"
        // and the value "v", and is written back unchanged.
        QTest::newRow("key and value that look like a section") << "[a]\n[k=v\n"
                                                                << "[a]\n[k=v\n";
    }

    // Reading the written text again and writing it once more must give the same text, so a save
    // followed by a load never drifts.
    void iniFileReadsBackWhatItWrites() {
        QFETCH(QString, text);
        IniFile ini;
        ini.fromText(text);
        const QString written = ini.toText();
        QTEST(written, "written");
        IniFile again;
        again.fromText(written);
        QCOMPARE(again.toText(), written);
    }

    // Keys that are empty or blank are ignored by setValue, so only k=v reaches the text.
    void iniFileNeverWritesAnEmptyKey() {
        IniFile ini;
        ini.setValue("a", "", "perdu");
        ini.setValue("a", "  ", "perdu");
        ini.setValue("a", "k", "v");
        QCOMPARE(ini.toText(), QString("[a]\nk=v\n"));
    }

    void settingsAreWrittenThroughATemporaryFile() {
        // The old file stays whole until the new one is complete: a rename replaces it,
        // so its inode changes and no other file is left beside it.
        writeIni("[Autre]\nclé=valeur\n");
        const ino_t before = inode(G_Code::settingsFilePath());
        ReadSettings();
        WriteSettings();
        QVERIFY(iniText().contains("[Autre]\nclé=valeur\n"));
        // Only zetan.ini may be left in the folder, so the temporary file used for the write must
        // not remain beside it.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"zetan.ini"});
        QVERIFY(inode(G_Code::settingsFilePath()) != before);
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
