// Reports as PDF: zetan-cli writing the sample study's documents as PDF (pages counted by
// pdfinfo, text read by pdftotext) and refusing without LibreOffice; the conversion's
// failures with stand-in "soffice" programs (no PDF, not a PDF, a hang, a refused target);
// the report sheet's "Enregistrer aussi en PDF" box with and without LibreOffice.
#include "CliRun.h"
#include "LibreOffice.h"
#include "MouseClick.h"
#include "PdfConversion.h"
#include "ReportBuilder.h"
#include "ReportSheet.h"
#include "SafeWrite.h"
#include "ScriptedPrompts.h"
#include "SheetFixture.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// This function name from the sample study must appear in the PDF text.
const QString kFirstFunction = QStringLiteral("Permettre à l'utilisateur de choisir une boisson");
// The CLI's error and the sheet's tooltip both start with this message when no soffice is on the
// PATH.
const QString kMissing = QStringLiteral("LibreOffice est introuvable : le programme « soffice » "
                                        "n'est dans aucun dossier du PATH.");

// An unreadable or missing file gives an empty array, so it compares equal to an empty
// expectation.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QVERIFY here only returns from this helper, so a failed write shows up later as a content
    // mismatch.
    QCOMPARE(file.write(bytes), bytes.size());
}

// The page count pdfinfo reads; 0 when it cannot read the file.
int pdfPages(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // Returns 0 on a timeout or a non-zero exit. A missing "Pages:" line also gives 0, because an
    // empty capture converts to 0.
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return 0;
    // MultilineOption lets ^ match at each line start. For example, "Pages:          12" gives 12.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    return pages.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
}

QString pdfText(const QString& pdf) {
    QProcess text;
    // With "-" as the output, the text goes to standard output. The exit code is not checked, so a
    // failure gives empty text.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// A process that runs, neither ended nor left unreaped.
bool running(qint64 pid) {
    // The state letter follows the last ") ", since the command name inside the parentheses may
    // itself contain ") ". For example, "4321 (sleep) S ..." gives 'S', which counts as running. A
    // pid without a /proc entry reads as empty and is not running.
    const QByteArray stat = bytesOf(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(") ");
    return end >= 0 && stat.size() > end + 2 && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
}

// The files of a folder, hidden temporaries included.
QStringList filesIn(const QString& folder) {
    // Folders are listed too, and hidden entries are included so that temporaries starting with
    // "." such as ".zetan-" show up. Entries are sorted by name.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The PATH of this process for the life of the guard.
class PathGuard {
public:
    // qputenv changes this process's PATH, so programs this process looks up, such as soffice, are
    // searched there. The destructor restores it even when a QVERIFY returns early.
    explicit PathGuard(const QByteArray& path) : saved(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathGuard() { qputenv("PATH", saved); }

private:
    QByteArray saved;
};

// A stand-in "soffice": a shell script that notes its arguments (one a line) and its
// process id in `calls`, then runs `body` with the output folder in $OUT.
QString fakeSoffice(const QString& folder, const QString& body) {
    // The script resets its own PATH so its body can still find the shell tools while the process
    // PATH holds only its folder. OUT is set to the argument after --outdir. A missing calls file
    // shows the script never ran.
    const QString path = QDir(folder).filePath(QStringLiteral("soffice"));
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "PATH=/usr/bin:/bin\n"
                                          "echo $$ > '%1/pid'\n"
                                          "for a in \"$@\"; do echo \"$a\"; done > '%1/calls'\n"
                                          "OUT=\"\"; prev=\"\"\n"
                                          "for a in \"$@\"; do\n"
                                          "  [ \"$prev\" = --outdir ] && OUT=\"$a\"; prev=\"$a\"\n"
                                          "done\n")
                               .arg(folder) +
                           body + QLatin1Char('\n');
    writeBytes(path, script.toUtf8());
    // Without the owner execute permission the script could not be run as soffice.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString sampleStudy() {
        // The copy is made once per run, since dir lives as long as the object. Later calls reuse
        // it, and callers check that it exists.
        const QString study = dir.filePath(QStringLiteral("exemple.abs"));
        if (!QFile::exists(study))
            QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs"), study);
        return study;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // What a user gets from `zetan-cli report KIND STUDY OUT.pdf`.
    void cliWritesThePdf_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cahier des charges") << "cdfc";
        QTest::newRow("value analysis") << "av";
    }
    void cliWritesThePdf() {
        QFETCH(QString, kind);
        if (!hasLibreOffice())
            QSKIP("LibreOffice is not installed");
        const QString study = sampleStudy();
        QVERIFY(QFile::exists(study));
        QDir(dir.path()).mkpath(kind);
        // The file name holds a space and an accented letter, to check they pass through. The
        // timeout of 300 seconds covers a full LibreOffice conversion.
        const QString out = dir.filePath(kind + "/Compte rendu é.pdf");
        const CliRun run = runCli({"report", kind, study, out}, {.timeoutMs = 300000});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(pdfPages(out) > 1, qPrintable(out));
        const QString text = pdfText(out);
        QVERIFY2(text.contains(kFirstFunction), qPrintable(text.left(2000)));
        // The PDF alone: no document, no temporary beside it.
        QCOMPARE(filesIn(dir.filePath(kind)), QStringList{"Compte rendu é.pdf"});
    }

    // Without LibreOffice on the PATH: exit 1, the message, nothing written or replaced.
    void cliRefusesWithoutLibreOffice_data() {
        QTest::addColumn<bool>("previous"); // a PDF already there
        QTest::newRow("new file") << false;
        QTest::newRow("existing PDF") << true;
    }
    void cliRefusesWithoutLibreOffice() {
        QFETCH(bool, previous);
        const QString study = sampleStudy();
        const QString folder = dir.filePath(previous ? "sans-lo-1" : "sans-lo-0");
        QDir(dir.path()).mkpath(folder);
        const QString out = folder + "/cdfc.pdf";
        const QByteArray before = "%PDF-1.4 le PDF de la semaine dernière";
        if (previous)
            writeBytes(out, before);
        const QByteArray studyBefore = bytesOf(study);

        CliOptions options;
        options.environment = quietEnvironment();
        // An empty PATH in the child's environment only, so this process still finds its own
        // tools.
        options.environment.insert(QStringLiteral("PATH"), QString());
        const CliRun run = runCli({"report", "cdfc", study, out}, options);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith(kMissing), qPrintable(run.err));
        QCOMPARE(filesIn(folder), previous ? QStringList{"cdfc.pdf"} : QStringList());
        if (previous)
            QCOMPARE(bytesOf(out), before);
        // The study is compared byte for byte, which shows the refusal came before the study was
        // touched.
        QCOMPARE(bytesOf(study), studyBefore); // not even opened for an upgrade

        // A .docx needs no LibreOffice: made as before.
        const QString docx = folder + "/cdfc.docx";
        const CliRun word = runCli({"report", "cdfc", study, docx}, options);
        QVERIFY2(word.code == 0, qPrintable(word.err));
        // "PK" is the zip signature a .docx starts with.
        QVERIFY(bytesOf(docx).startsWith("PK"));
    }

    // A PDF name leading to the study read is refused before anything is built.
    void cliRefusesThePdfOverItsStudy() {
        if (!hasLibreOffice())
            QSKIP("LibreOffice is not installed");
        const QString study = sampleStudy();
        const QString link = dir.filePath("lien-etude.pdf");
        QFile::remove(link);
        // A symbolic link makes the PDF path lead to the study itself.
        QVERIFY(QFile::link(study, link));
        const QByteArray before = bytesOf(study);
        CliOptions options;
        options.environment = quietEnvironment();
        const CliRun run = runCli({"report", "cdfc", study, link}, options);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("est l'étude lue : il ne peut pas être remplacé"),
                 qPrintable(run.err));
        QCOMPARE(bytesOf(study), before);
        QVERIFY(QFileInfo(link).isSymLink());
        // No temporary starting with ".zetan-" may remain after the refusal.
        QCOMPARE(filesIn(dir.path()).filter(".zetan-"), QStringList());
    }

    // Each way the conversion fails leaves the previous PDF as it was, LibreOffice stopped
    // and its private folders gone.
    void conversionFailuresKeepThePreviousPdf_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // The {docx} and {pdf} placeholders are filled with the real paths before comparing. The
        // reported exit code comes from the script body.
        QTest::newRow("no PDF made")
            << "echo 'Error: source file could not be loaded'; exit 0"
            << "LibreOffice n'a pas produit de PDF à partir de « {docx} » (code de sortie 0) : "
               "Error: source file could not be loaded : « {pdf} » n'est pas enregistré.";
        QTest::newRow("failure code")
            << "exit 81"
            << "LibreOffice n'a pas produit de PDF à partir de « {docx} » (code de sortie 81) : "
               "« {pdf} » n'est pas enregistré.";
        QTest::newRow("not a PDF") << "echo 'pas un PDF' > \"$OUT/document.pdf\""
                                   << "LibreOffice n'a pas produit de PDF à partir de « {docx} » "
                                      "(code de sortie 0) : « {pdf} » n'est pas enregistré.";
        // kill -9 on $$ ends the script itself with SIGKILL.
        QTest::newRow("killed") << "kill -9 $$"
                                << "LibreOffice s'est arrêté pendant la conversion en PDF : "
                                   "« {pdf} » n'est pas enregistré.";
        // A child that would outlive the script is stopped with it.
        QTest::newRow("hangs") << "sleep 60 & echo $! > \"$(dirname \"$0\")/child\"; wait"
                               << "LibreOffice n'a pas fini la conversion en PDF en 2 secondes : "
                                  "« {pdf} » n'est pas enregistré.";
    }
    void conversionFailuresKeepThePreviousPdf() {
        QFETCH(QString, body);
        QFETCH(QString, message);
        QTemporaryDir bin;
        fakeSoffice(bin.path(), body);
        PathGuard path(QFile::encodeName(bin.path()));
        const QString docx = dir.filePath("source.docx");
        writeBytes(docx, "PK un document");
        const QString pdf = dir.filePath("echec.pdf");
        const QByteArray before = "%PDF-1.4 le PDF d'avant";
        writeBytes(pdf, before);

        // Each row runs twice: once through the blocking run(), and once through start() with its
        // finished signal.
        for (const bool waiting : {true, false}) {
            PdfConversion conversion(docx, pdf);
            // This 2000 ms limit is the "2 secondes" of the hang message. The 15-second check
            // below shows the limit was kept.
            conversion.setTimeout(2000);
            QString error;
            QElapsedTimer clock;
            clock.start();
            if (waiting) {
                QVERIFY(!conversion.run(&error));
            } else {
                QSignalSpy ended(&conversion, &PdfConversion::finished);
                QVERIFY(conversion.start(&error));
                QVERIFY(conversion.isRunning());
                QVERIFY(ended.wait(20000));
                QCOMPARE(ended.size(), 1);
                // finished carries a success flag, false here, and the error message.
                QCOMPARE(ended[0][0].toBool(), false);
                error = ended[0][1].toString();
            }
            QVERIFY2(clock.elapsed() < 15000, "the time limit was not kept");
            QCOMPARE(error, QString(message).replace("{docx}", docx).replace("{pdf}", pdf));
            QVERIFY(!conversion.isRunning());
            QCOMPARE(bytesOf(pdf), before);
            QCOMPARE(filesIn(dir.path()).filter(".zetan-"), QStringList());

            // What LibreOffice was given, and that its folders went with it.
            const QStringList calls =
                QString::fromUtf8(bytesOf(bin.filePath("calls"))).split('\n', Qt::SkipEmptyParts);
            // The eight arguments are: --headless, --norestore, the UserInstallation file URL,
            // --convert-to, pdf, --outdir, the output folder and the input file.
            QCOMPARE(calls.size(), 8);
            QCOMPARE(calls.mid(0, 2), (QStringList{"--headless", "--norestore"}));
            QVERIFY(calls[2].startsWith("-env:UserInstallation=file:///"));
            QCOMPARE(calls.mid(3, 3), (QStringList{"--convert-to", "pdf", "--outdir"}));
            const QString profile =
                QUrl(calls[2].mid(QString("-env:UserInstallation=").size())).toLocalFile();
            // The profile folder's parent and the output folder calls[6] must both be gone after
            // the failure.
            QVERIFY(profile.startsWith(QDir::tempPath() + "/Zetan-"));
            QVERIFY2(!QFileInfo::exists(QFileInfo(profile).path()), qPrintable(profile));
            QVERIFY(!QFileInfo::exists(calls[6]));
            // Only the hang row writes this file. It is removed so the next pass checks only a pid
            // it wrote itself.
            if (QFile::exists(bin.filePath("child"))) {
                const qint64 child = bytesOf(bin.filePath("child")).trimmed().toLongLong();
                QVERIFY(child > 0);
                QTRY_VERIFY(!running(child)); // gone with the script
                QFile::remove(bin.filePath("child"));
            }
        }
    }

    // A target no output may replace is refused before LibreOffice starts; a document that
    // is not there is said.
    void refusedBeforeStarting_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // Each target is prepared to match its row: protected with SafeWrite, made a folder, a
        // copy of the study, or left with a missing source document.
        QTest::newRow("protected file") << "garde.pdf"
                                        << "est un fichier protégé";
        QTest::newRow("a folder") << "dossier.pdf"
                                  << "est un dossier";
        QTest::newRow("a database") << "base.pdf"
                                    << "est une étude ou une base de données";
        QTest::newRow("no document") << "sans-source.pdf"
                                     << "est introuvable";
    }
    void refusedBeforeStarting() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        QTemporaryDir bin;
        fakeSoffice(bin.path(), "echo '%PDF-1.4' > \"$OUT/document.pdf\"");
        PathGuard path(QFile::encodeName(bin.path()));
        const QString docx = dir.filePath("source.docx");
        writeBytes(docx, "PK un document");
        const QString pdf = dir.filePath(target);
        if (target == "garde.pdf")
            SafeWrite::protectPath(pdf);
        if (target == "dossier.pdf")
            QDir(dir.path()).mkpath(target);
        if (target == "base.pdf")
            QVERIFY(QFile::copy(sampleStudy(), pdf) || QFile::exists(pdf));
        const QByteArray before = QFileInfo(pdf).isFile() ? bytesOf(pdf) : QByteArray();

        PdfConversion conversion(target == "sans-source.pdf" ? dir.filePath("absent.docx") : docx,
                                 pdf);
        QString error;
        QVERIFY(!conversion.start(&error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // No calls file means the script never started.
        QVERIFY(!QFile::exists(bin.filePath("calls")));
        if (QFileInfo(pdf).isFile())
            QCOMPARE(bytesOf(pdf), before);
        // The protection is lifted so later tests can write in the shared folder.
        SafeWrite::unprotectPath(pdf);
    }

    // A PDF made replaces the previous one whole.
    void madePdfReplacesThePrevious() {
        QTemporaryDir bin;
        // In printf's format, %% gives a literal %. The file therefore holds "%PDF-1.7 nouveau"
        // with no newline, which is shorter than the old PDF, so an exact match shows it was
        // replaced whole.
        fakeSoffice(bin.path(), "printf '%%PDF-1.7 nouveau' > \"$OUT/document.pdf\"");
        PathGuard path(QFile::encodeName(bin.path()));
        const QString docx = dir.filePath("source.docx");
        writeBytes(docx, "PK un document");
        const QString pdf = dir.filePath("remplace.pdf");
        writeBytes(pdf, "%PDF-1.4 un ancien PDF bien plus long que le nouveau");
        PdfConversion conversion(docx, pdf);
        QString error;
        QVERIFY2(conversion.run(&error), qPrintable(error));
        QCOMPARE(bytesOf(pdf), QByteArray("%PDF-1.7 nouveau"));
        QCOMPARE(filesIn(dir.path()).filter(".zetan-"), QStringList());
        // The user's document is not the file LibreOffice was given.
        const QStringList calls = QString::fromUtf8(bytesOf(bin.filePath("calls"))).split('\n');
        // calls[7] is the input LibreOffice received: a file other than the user's .docx, which
        // stays unchanged.
        QVERIFY(calls[7] != docx);
        QCOMPARE(bytesOf(docx), QByteArray("PK un document"));
    }

    // Without LibreOffice the box is disabled and says why; the choice kept for later.
    void sheetBoxWithoutLibreOffice() {
        SheetFixture fixture;
        QVERIFY(fixture.newStudy());
        // The setting is true before the sheet opens. With an empty PATH the box shows unchecked
        // and disabled while the setting stays true.
        G_Code::Settings.alsoPdf = true;
        PathGuard path("");
        TfrmEditionCdfc sheet;
        QVERIFY(!sheet.chkPdf->isEnabled());
        QVERIFY(!sheet.chkPdf->isChecked());
        QCOMPARE(sheet.chkPdf->accessibleName(), QString("Enregistrer aussi en PDF"));
        QVERIFY2(sheet.chkPdf->toolTip().startsWith(kMissing), qPrintable(sheet.chkPdf->toolTip()));
        QVERIFY(G_Code::Settings.alsoPdf);
    }

    // Ticked, the PDF is written beside the document while the window goes on answering;
    // the box's state is the shared setting.
    void sheetWritesThePdfBeside() {
        if (!hasLibreOffice())
            QSKIP("LibreOffice is not installed");
        SheetFixture fixture;
        QVERIFY(fixture.newStudy());
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Modele_Objet.docx",
                            fixture.folder.filePath("Datas/Modele_Objet.docx")));
        G_Code::Settings.alsoPdf = false;
        RecordingDesktop desktop;
        ScriptedPrompts prompts;
        TfrmEditionObjet sheet;
        sheet.show();
        QVERIFY(sheet.chkPdf->isEnabled());
        QVERIFY(!sheet.chkPdf->isChecked());
        // The click at x = 5 lands on the box's indicator. Ticking it writes the shared setting at
        // once.
        QTest::mouseClick(sheet.chkPdf, Qt::LeftButton, {}, QPoint(5, sheet.chkPdf->height() / 2));
        QVERIFY(sheet.chkPdf->isChecked());
        QVERIFY(G_Code::Settings.alsoPdf);

        const QString docx = fixture.folder.filePath("Documents/Objet étude.docx");
        const QString pdf = fixture.folder.filePath("Documents/Objet étude.pdf");
        prompts.file(docx);
        clickWithMouse(&sheet, "Editer");
        // The conversion runs while the event loop turns: its message can be seen.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.lblMessage->text().startsWith("Enregistrement du PDF") ||
                                     !sheet.isBuilding(),
                                 60000);
        QVERIFY2(sheet.isBuilding(), "the conversion did not let the window answer");
        QVERIFY(!sheet.btnEditer->isEnabled());
        // The conversion itself may take up to 180 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBuilding(), 180000);
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(sheet.lblMessage->text(),
                 "Création du document d'analyse préliminaire terminée !\nPDF enregistré : " + pdf);
        QVERIFY(bytesOf(docx).startsWith("PK"));
        QVERIFY(pdfPages(pdf) > 0);
        // Only the .docx is opened, not the PDF.
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(docx)});
        QVERIFY(sheet.btnEditer->isEnabled());
    }

    // A PDF that fails is said through the prompts; the document is kept and opened, an
    // existing PDF (replacing it was agreed) is as it was.
    void sheetPdfFailureKeepsTheDocument() {
        SheetFixture fixture;
        QVERIFY(fixture.newStudy());
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Modele_Objet.docx",
                            fixture.folder.filePath("Datas/Modele_Objet.docx")));
        QTemporaryDir bin;
        fakeSoffice(bin.path(), "exit 1");
        PathGuard path(QFile::encodeName(bin.path()));
        G_Code::Settings.alsoPdf = true;
        const QString docx = fixture.folder.filePath("Documents/Objet_Etude.docx");
        const QString pdf = fixture.folder.filePath("Documents/Objet_Etude.pdf");
        const QByteArray before = "%PDF-1.4 le PDF d'avant";
        writeBytes(pdf, before);

        RecordingDesktop desktop;
        ScriptedPrompts prompts;
        TfrmEditionObjet sheet;
        sheet.show();
        QVERIFY(sheet.chkPdf->isChecked());
        // The file name is given without an extension. Yes answers the question of whether to
        // replace the existing PDF.
        prompts.file(fixture.folder.filePath("Documents/Objet_Etude")).yes();
        clickWithMouse(&sheet, "Editer");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBuilding(), 60000);
        QVERIFY(prompts.allAnswersUsed());
        // The prompts come in this order: the file dialog, the replace question, then the error
        // about the PDF.
        QCOMPARE(prompts.shown[1].kind, QString("question"));
        QCOMPARE(prompts.shown[1].text,
                 "Le fichier « " + pdf + " » existe déjà. Voulez-vous le remplacer ?");
        QCOMPARE(prompts.shown.size(), 3);
        QCOMPARE(prompts.shown[2].kind, QString("error"));
        QVERIFY2(prompts.shown[2].text.startsWith("Le document Word " + docx +
                                                  " est enregistré, mais pas le PDF.\n"
                                                  "LibreOffice n'a pas produit de PDF"),
                 qPrintable(prompts.shown[2].text));
        QCOMPARE(sheet.lblMessage->text(),
                 QString("Création du document d'analyse préliminaire terminée !\n"
                         "Le PDF n'est pas enregistré."));
        QVERIFY(bytesOf(docx).startsWith("PK"));
        // The failed conversion leaves the old PDF byte for byte, and the document is still
        // opened.
        QCOMPARE(bytesOf(pdf), before);
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(docx)});
    }

    // Replacing an existing PDF refused: nothing is made.
    void sheetAsksBeforeReplacingThePdf() {
        SheetFixture fixture;
        QVERIFY(fixture.newStudy());
        QTemporaryDir bin;
        fakeSoffice(bin.path(), "exit 1");
        PathGuard path(QFile::encodeName(bin.path()));
        G_Code::Settings.alsoPdf = true;
        const QString pdf = fixture.folder.filePath("Documents/Objet_Etude.pdf");
        writeBytes(pdf, "%PDF-1.4 à garder");
        RecordingDesktop desktop;
        ScriptedPrompts prompts;
        TfrmEditionObjet sheet;
        sheet.show();
        // No refuses to replace the PDF. Building stops at once, so isBuilding() is checked
        // without waiting.
        prompts.file(fixture.folder.filePath("Documents/Objet_Etude.docx")).no();
        clickWithMouse(&sheet, "Editer");
        QVERIFY(!sheet.isBuilding());
        QVERIFY(prompts.allAnswersUsed());
        QCOMPARE(prompts.notices(), QStringList());
        // Neither the .docx is written nor soffice started, so the question comes before anything
        // is built.
        QVERIFY(!QFile::exists(fixture.folder.filePath("Documents/Objet_Etude.docx")));
        QCOMPARE(bytesOf(pdf), QByteArray("%PDF-1.4 à garder"));
        QVERIFY(!QFile::exists(bin.filePath("calls")));
    }
};

QTEST_MAIN(TestReportPdf)
#include "test_report_pdf.moc"
