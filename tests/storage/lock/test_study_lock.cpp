// The lock of an open study: zetan-cli and other programs leave it alone, a lock left by a
// crash is taken over only after a question, and the lock follows the open study.
#include "CliRun.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "ScriptedPrompts.h"
#include "StudyCommands.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "StudyLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace zetan;
using namespace zetan::testing;

namespace {

QString thisBoot() {
    return QString::fromLatin1(fileBytes(QStringLiteral("/proc/sys/kernel/random/boot_id")))
        .trimmed();
}

// A lock file as another program writes it.
void writeLock(const QString& study, const QString& user, const QString& machine, qint64 pid,
               const QString& boot) {
    QFile file(StudyLock::lockFilePath(study));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("Zetan\nutilisateur=%1\nmachine=%2\nprocessus=%3\n"
                              "depuis=2024-03-12T10:14:00\ndemarrage=%4\n")
                   .arg(user, machine, QString::number(pid), boot)
                   .toUtf8());
}

// The id of a process that has ended.
qint64 deadPid() {
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// A process that has ended but that its parent has not collected yet (a zombie).
qint64 uncollectedPid() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    for (int i = 0; i < 100; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
            break;
        QThread::msleep(10);
    }
    return child;
}

} // namespace

class TestStudyLock : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    TdmdDatas* datas = nullptr;
    QProcess sleeper; // another running program on this machine
    pid_t zombie = 0;

    QString path(const QString& name) const { return tmp.filePath(name); }

    // A study with one environment element, closed.
    QString makeStudy(const QString& name) {
        const QString file = path(name);
        ScriptedPrompts prompts;
        if (!createStudyCommand(file))
            qWarning() << prompts.notices();
        if (datas->tblMilieu.append()) {
            datas->tblMilieu.setValue("MI_NOM", "Utilisateur");
            if (!datas->tblMilieu.post())
                qWarning() << "post";
        }
        datas->closeStudy();
        G_Code::StudyOpen = false;
        G_Code::StudyPath.clear();
        return file;
    }

    QString held(const QString& study, const QString& user, const QString& machine) {
        return QStringLiteral("L'étude « %1 » est ouverte dans Zetan par %2 sur %3")
            .arg(QDir::toNativeSeparators(study), user, machine);
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        G_Code::setApplicationFolder(tmp.path());
        G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
        QDir(tmp.path()).mkpath("Datas");
        QDir(tmp.path()).mkpath("Documents");
        datas = new TdmdDatas(this);
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(sleeper.waitForStarted());
    }

    void cleanupTestCase() {
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void init() { setTakesStudyLocks(true); }

    void cleanup() {
        if (zombie > 0)
            waitpid(zombie, nullptr, 0);
        zombie = 0;
        datas->closeStudy();
        G_Code::StudyOpen = false;
        G_Code::StudyPath.clear();
        setTakesStudyLocks(false);
    }

    // The lock follows the open study: taken on opening, moved on a switch, kept while the
    // open study is replaced by a new one, gone with the study.
    void theLockFollowsTheOpenStudy() {
        const QString first = makeStudy("premiere.abs");
        const QString second = makeStudy("seconde.abs");
        QVERIFY(!QFile::exists(StudyLock::lockFilePath(first)));

        ScriptedPrompts prompts;
        QVERIFY(openStudyCommand(first));
        QCOMPARE(QFileInfo(StudyLock::lockFilePath(first)).fileName(),
                 QString(".~lock.premiere.abs#"));
        const auto owner = StudyLock::readOwner(first);
        QVERIFY(owner && owner->readable);
        QCOMPARE(owner->user, StudyLock::currentUser());
        QCOMPARE(owner->machine, StudyLock::currentMachine());
        QCOMPARE(owner->pid, QCoreApplication::applicationPid());
        QVERIFY(qAbs(owner->since.secsTo(QDateTime::currentDateTime())) < 120);

        QVERIFY(openStudyCommand(second));
        QVERIFY(!QFile::exists(StudyLock::lockFilePath(first)));
        QVERIFY(QFile::exists(StudyLock::lockFilePath(second)));

        // Reopened, then replaced while open: still ours, no question asked.
        QVERIFY(openStudyCommand(second));
        QVERIFY(createStudyCommand(second));
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(StudyLock::readOwner(second)->pid, QCoreApplication::applicationPid());
        QCOMPARE(prompts.shown.size(), 0);

        datas->closeStudy();
        QVERIFY(!QFile::exists(StudyLock::lockFilePath(second)));
    }

    // This program has the study open: zetan-cli does not replace or upgrade it, reads it
    // without breaking the lock, and the program's next edit still works.
    void zetanCliLeavesAStudyOpenHereAlone() {
        const QString study = makeStudy("ouverte.abs");
        QVERIFY(openStudyCommand(study));
        const QByteArray before = fileBytes(study);
        const QByteArray lock = fileBytes(StudyLock::lockFilePath(study));
        const QString expected = held(study, StudyLock::currentUser(), StudyLock::currentMachine());

        for (const QStringList& writer : {QStringList{"new", "--remplacer", study},
                                          QStringList{"new", study}, QStringList{"open", study}}) {
            QString err;
            QCOMPARE(cliCode(writer, &err), 1);
            QVERIFY2(err.contains(expected), qPrintable(err));
            QCOMPARE(fileBytes(study), before);
        }

        QString err;
        QCOMPARE(cliCode({"check", study}, &err), 0);
        QCOMPARE(cliCode({"report", "objet", study, path("objet.docx")}, &err), 0);
        QVERIFY2(QFile::exists(path("objet.docx")), qPrintable(err));
        QCOMPARE(fileBytes(StudyLock::lockFilePath(study)), lock);

        QVERIFY(datas->tblMilieu.append());
        datas->tblMilieu.setValue("MI_NOM", "Énergie");
        QVERIFY(datas->tblMilieu.post());
        QCOMPARE(queryFile(study, "SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 2);

        // Closed: the tool may replace it again.
        datas->closeStudy();
        QCOMPARE(cliCode({"new", "--remplacer", study}), 0);
        QCOMPARE(queryFile(study, "SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 0);
        QVERIFY(!QFile::exists(StudyLock::lockFilePath(study)));
    }

    // Another program holds the study: on this machine (a running process) or on another
    // one (nothing tells from here whether it still runs).
    void anotherProgramsStudyIsNeitherOpenedNorReplaced_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("sameMachine");
        QTest::newRow("autre programme sur ce poste") << "bernard" << QString() << true;
        QTest::newRow("autre poste") << "claire"
                                     << "poste-distant" << false;
    }

    void anotherProgramsStudyIsNeitherOpenedNorReplaced() {
        QFETCH(QString, user);
        QFETCH(QString, machine);
        QFETCH(bool, sameMachine);
        if (sameMachine)
            machine = StudyLock::currentMachine();
        const QString kept = makeStudy("ici.abs");
        const QString study = makeStudy(QStringLiteral("partagee-%1.abs").arg(sameMachine));
        writeLock(study, user, machine, sameMachine ? sleeper.processId() : deadPid(), thisBoot());
        const QByteArray before = fileBytes(study);
        const QByteArray lock = fileBytes(StudyLock::lockFilePath(study));
        QVERIFY(openStudyCommand(kept));

        ScriptedPrompts prompts;
        prompts.file(study);
        QVERIFY(!OpenStudyCommand(false));
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY2(prompts.lastNotice().startsWith(held(study, user, machine)),
                 qPrintable(prompts.lastNotice()));
        QVERIFY(prompts.lastNotice().contains(".~lock." + QFileInfo(study).fileName() + "#"));
        QCOMPARE(prompts.shown.size(), 2); // the dialog, the message: no question
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(G_Code::StudyPath, kept);

        // Replaced neither through the window (refused before "existe déjà"), nor directly,
        // nor by the tool.
        prompts.clear();
        prompts.file(study);
        QVERIFY(!NewStudyCommand(false));
        QCOMPARE(prompts.shown.size(), 2);
        QVERIFY(prompts.lastNotice().startsWith(held(study, user, machine)));
        prompts.clear();
        QVERIFY(!createStudyCommand(study));
        QVERIFY(prompts.lastNotice().startsWith(held(study, user, machine)));
        QString err;
        QCOMPARE(cliCode({"new", "--remplacer", study}, &err), 1);
        QVERIFY2(err.contains(held(study, user, machine)), qPrintable(err));

        QCOMPARE(fileBytes(study), before);
        QCOMPARE(fileBytes(StudyLock::lockFilePath(study)), lock);
        QCOMPARE(G_Code::StudyPath, kept);
        QCOMPARE(datas->projectDb().databaseName(), kept);
    }

    // A lock whose program is gone: this machine and its process ended, the machine
    // restarted since, or a lock file that says nothing. Taken over only on "Oui".
    void aLockLeftByACrashIsTakenOverAfterTheQuestion_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("answer");
        for (const bool answer : {true, false})
            for (const char* left : {"processus arrêté", "processus non recueilli",
                                     "poste redémarré", "verrou illisible"})
                QTest::addRow("%s, %s", left, answer ? "oui" : "non") << QString(left) << answer;
    }

    void aLockLeftByACrashIsTakenOverAfterTheQuestion() {
        QFETCH(QString, left);
        QFETCH(bool, answer);
        if (left == "poste redémarré" && thisBoot().isEmpty())
            QSKIP("the system does not tell when it started");
        QFile::remove(StudyLock::lockFilePath(path("reprise.abs")));
        const QString study = makeStudy("reprise.abs");
        if (left == "processus arrêté") {
            writeLock(study, "denise", StudyLock::currentMachine(), deadPid(), thisBoot());
        } else if (left == "processus non recueilli") {
            zombie = uncollectedPid();
            writeLock(study, "denise", StudyLock::currentMachine(), zombie, thisBoot());
        } else if (left == "poste redémarré") {
            writeLock(study, "denise", StudyLock::currentMachine(), sleeper.processId(),
                      "un-autre-demarrage");
        } else {
            QFile file(StudyLock::lockFilePath(study));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        const QByteArray lock = fileBytes(StudyLock::lockFilePath(study));

        ScriptedPrompts prompts;
        prompts.file(study);
        if (answer)
            prompts.yes();
        else
            prompts.no();
        QCOMPARE(OpenStudyCommand(false), answer);
        QCOMPARE(prompts.shown.size(), 2);
        const QString question = prompts.shown.last().text;
        QCOMPARE(prompts.shown.last().kind, QString("question"));
        QVERIFY2(question.startsWith("L'étude « " + QDir::toNativeSeparators(study) + " » "),
                 qPrintable(question));
        QVERIFY(question.endsWith("Voulez-vous la reprendre ?"));
        if (left != "verrou illisible")
            QVERIFY2(question.contains("a été laissée ouverte par Zetan (denise sur " +
                                       StudyLock::currentMachine()),
                     qPrintable(question));

        QCOMPARE(G_Code::StudyOpen, answer);
        if (answer) {
            QCOMPARE(G_Code::StudyPath, study);
            QCOMPARE(StudyLock::readOwner(study)->pid, QCoreApplication::applicationPid());
            datas->closeStudy();
            QVERIFY(!QFile::exists(StudyLock::lockFilePath(study)));
        } else {
            QCOMPARE(fileBytes(StudyLock::lockFilePath(study)), lock);
            QFile::remove(StudyLock::lockFilePath(study));
        }
    }

    // The tool is no program holding the study: a lock left by a crash does not stop it, and
    // a replacement leaves no lock behind.
    void zetanCliReplacesAStudyLeftLockedByACrash() {
        const QString study = makeStudy("abandonnee.abs");
        writeLock(study, "denise", StudyLock::currentMachine(), deadPid(), thisBoot());
        QString err;
        QCOMPARE(cliCode({"new", "--remplacer", study}, &err), 0);
        QCOMPARE(queryFile(study, "SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 0);
        QVERIFY2(!QFile::exists(StudyLock::lockFilePath(study)), qPrintable(err));
    }
};

QTEST_MAIN(TestStudyLock)
#include "test_study_lock.moc"
