/*
 * Turns a .docx into a PDF by running LibreOffice headless inside a private temporary folder, then
 * copying the result to the target through SafeWrite. prepare checks the preconditions, builds the
 * folder (a profile, an output folder and a copy of the source with SVG drawings) and configures
 * the process. run waits for that process on the spot, while start wires the process's signals and
 * a single-shot timer to a shared end handler. complete judges the outcome, copies the PDF and
 * calls release, which stops the process and removes the folder. The ended flag makes only the
 * first end of a started run call complete.
 */
#include "PdfConversion.h"

#include "NumberFormat.h"
#include "SafeWrite.h"
#include "WordDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace zetan {

namespace {

// LibreOffice names its output after its input: a fixed name in the private folder leaves no
// doubt about which file it wrote, whatever the user's document is called.
const QString kSourceName = QStringLiteral("document.docx");
const QString kOutputName = QStringLiteral("document.pdf");

// Stores the message only when the caller asked for one; always returns false, so callers can
// write `return fail(...)`.
bool fail(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The last line LibreOffice printed, to put in a failure's message.
QString lastLine(const QByteArray& output) {
    // SkipEmptyParts drops the empty piece after a final newline, so "a\nerreur\n" gives "erreur".
    const QStringList lines =
        QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// The document LibreOffice converts: its drawings as their SVG form, which LibreOffice
// prints as vectors with their labels as text where it would print the PNG beside them.
bool copySource(const QString& docx, const QString& target) {
    QFile in(docx);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = in.readAll();
    // An empty result means the package could not be read; the original bytes are then converted
    // as they are.
    QByteArray converted = WordDocument::withSvgPictures(original);
    if (converted.isEmpty())
        converted = original; // not a package we read: LibreOffice says what it makes of it
    // No message is asked for here: prepare reports one message of its own for any failure of the
    // folder.
    return SafeWrite::writeFile(target, converted, nullptr);
}

} // namespace

// work owns the temporary folder. process and timer are children of this object. ended guards the
// end handler of start.
struct PdfConversion::Private {
    std::unique_ptr<QTemporaryDir> work;
    QProcess* process = nullptr;
    QTimer* timer = nullptr;
    bool ended = false;
};

PdfConversion::PdfConversion(const QString& docx, const QString& pdf, QObject* parent)
    : QObject(parent), docx(docx), pdf(pdf), d(std::make_unique<Private>()) {}

PdfConversion::~PdfConversion() {
    // Set before release so that no end handler of start runs complete while the object is being
    // destroyed.
    d->ended = true;
    release();
}

QString PdfConversion::libreOfficeProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString PdfConversion::unavailableReason() {
    if (!libreOfficeProgram().isEmpty())
        return {};
    return QStringLiteral("LibreOffice est introuvable : le programme « soffice » n'est dans "
                          "aucun dossier du PATH. Installez LibreOffice pour enregistrer les "
                          "documents en PDF.");
}

bool PdfConversion::isRunning() const {
    return d->process && d->process->state() != QProcess::NotRunning;
}

bool PdfConversion::prepare(QString* error) {
    // d->process is non-null from prepare until release, so a second conversion is refused until
    // the first has ended.
    if (d->process)
        return fail(error, QStringLiteral("Une conversion en PDF est déjà en cours."));
    const QString program = libreOfficeProgram();
    if (program.isEmpty())
        return fail(error, unavailableReason());
    if (!QFileInfo(docx).isFile())
        return fail(error, QStringLiteral("Le document « %1 » est introuvable : il ne peut pas "
                                          "être converti en PDF.")
                               .arg(shown(docx)));
    if (!SafeWrite::checkOutputTarget(pdf, error))
        return false;

    // Named as the start-up cleanup knows them, so that a killed run leaves nothing for long.
    d->work = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Zetan-XXXXXX"));
    const QDir work(d->work->path());
    if (!d->work->isValid() || !work.mkdir(QStringLiteral("profil")) ||
        !work.mkdir(QStringLiteral("sortie")) || !copySource(docx, work.filePath(kSourceName))) {
        // Drops the half-built folder. d->process stays null, so a later prepare may try again.
        d->work.reset();
        return fail(error, QStringLiteral("Impossible de préparer la conversion en PDF dans le "
                                          "dossier temporaire « %1 ».")
                               .arg(shown(QDir::tempPath())));
    }

    d->process = new QProcess(this);
    d->process->setProgram(program);
    // The profile option takes a URL rather than a path, so the profile folder is passed as an
    // encoded file URL.
    d->process->setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(work.filePath(QStringLiteral("profil")))
                                      .toString(QUrl::FullyEncoded),
                              QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                              QStringLiteral("--outdir"), work.filePath(QStringLiteral("sortie")),
                              work.filePath(kSourceName)});
    // No input, so LibreOffice never waits on one; merged channels let complete read its error
    // messages from one stream.
    d->process->setStandardInputFile(QProcess::nullDevice());
    d->process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    // A group of its own: "soffice" is a script that starts the office itself, and a
    // timeout must stop both.
    d->process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    // Cleared so that the end handler of this new run can complete it once.
    d->ended = false;
    return true;
}

void PdfConversion::killProcess() {
    if (!d->process || d->process->state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_UNIX
    // The process id is also its group id (set by setpgid), and a negative pid sends the signal to
    // the whole group, which reaches the office the script started.
    if (const qint64 pid = d->process->processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    d->process->kill();
    d->process->waitForFinished(5000);
}

void PdfConversion::release() {
    if (d->timer)
        d->timer->stop();
    if (d->process) {
        // Disconnected before the kill, so the signals of the killed process never reach the end
        // handler.
        d->process->disconnect(this);
        killProcess();
        // May be inside one of its own signals.
        d->process->deleteLater();
        // Null makes isRunning false and lets prepare accept a new conversion.
        d->process = nullptr;
    }
    d->work.reset();
}

// Checks are made in order: timeout, failed start, crash. Otherwise the output must exist and
// begin with "%PDF-". The PDF is then streamed into the safe output and committed only when every
// chunk was written in full.
bool PdfConversion::complete(bool timedOut, QString* error) {
    const QString what = shown(pdf);
    QString message;
    if (timedOut) {
        killProcess();
        message = QStringLiteral("LibreOffice n'a pas fini la conversion en PDF en %1 secondes : "
                                 "« %2 » n'est pas enregistré.")
                      .arg(fr::number(timeoutMs / 1000.0, 0), what);
    } else if (d->process->error() == QProcess::FailedToStart) {
        message = QStringLiteral("LibreOffice n'a pas pu être lancé (%1) : « %2 » n'est pas "
                                 "enregistré.")
                      .arg(d->process->errorString(), what);
    } else if (d->process->exitStatus() == QProcess::CrashExit) {
        message = QStringLiteral("LibreOffice s'est arrêté pendant la conversion en PDF : « %1 » "
                                 "n'est pas enregistré.")
                      .arg(what);
    }
    const QString produced =
        QDir(d->work->path()).filePath(QStringLiteral("sortie/") + kOutputName);
    QFile source(produced);
    if (message.isEmpty() && (!source.open(QIODevice::ReadOnly) || source.peek(5) != "%PDF-")) {
        // LibreOffice says it failed on its output and may still end with 0.
        const QString said = lastLine(d->process->readAll());
        message = QStringLiteral("LibreOffice n'a pas produit de PDF à partir de « %1 » (code de "
                                 "sortie %2)%3 : « %4 » n'est pas enregistré.")
                      .arg(shown(docx), QString::number(d->process->exitCode()),
                           said.isEmpty() ? QString() : QStringLiteral(" : ") + said, what);
    }
    if (message.isEmpty()) {
        SafeWrite::OutputFile out(pdf);
        if (out.open(&message)) {
            while (!source.atEnd()) {
                // Reads 1 MiB (1,048,576 bytes) at a time. An empty chunk before atEnd means the
                // read failed.
                const QByteArray chunk = source.read(1 << 20);
                if (chunk.isEmpty() || out.device()->write(chunk) != chunk.size()) {
                    message = out.failure(
                        QStringLiteral("Le PDF produit par LibreOffice n'a pas pu être relu : "
                                       "« %1 » n'est pas enregistré.")
                            .arg(what));
                    break;
                }
            }
            if (message.isEmpty())
                out.commit(&message);
        }
    }
    source.close();
    // Runs on every outcome, so neither the process nor the private folder outlives the
    // conversion.
    release();
    if (!message.isEmpty())
        return fail(error, message);
    return true;
}

bool PdfConversion::run(QString* error) {
    if (!prepare(error))
        return false;
    d->process->start();
    bool timedOut = false;
    // A process that did not start leaves timedOut false, and complete reports the failed start. A
    // wait that returns early because the process has already stopped is not a timeout either.
    if (d->process->waitForStarted(timeoutMs) && !d->process->waitForFinished(timeoutMs))
        timedOut = d->process->state() != QProcess::NotRunning;
    return complete(timedOut, error);
}

bool PdfConversion::start(QString* error) {
    if (!prepare(error))
        return false;
    // end is shared by the finished, error and timeout handlers. The ended flag lets only the
    // first of them complete the run.
    const auto end = [this](bool timedOut) {
        if (d->ended)
            return;
        d->ended = true;
        QString error;
        const bool succeeded = complete(timedOut, &error);
        emit finished(succeeded, error);
    };
    connect(d->process, &QProcess::finished, this, [end] { end(false); });
    // errorOccurred also fires for crashes, which finished already covers. Only FailedToStart ends
    // the run here, since no finished signal follows it.
    connect(d->process, &QProcess::errorOccurred, this, [this, end](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            end(false);
    });
    if (!d->timer) {
        d->timer = new QTimer(this);
        d->timer->setSingleShot(true);
    }
    // The timer is reused between runs. Disconnecting drops the previous run's handler, so a
    // timeout calls only this run's end.
    d->timer->disconnect(this);
    connect(d->timer, &QTimer::timeout, this, [end] { end(true); });
    // Started just before the process, so the timeout counts from the launch.
    d->timer->start(timeoutMs);
    d->process->start();
    return true;
}

} // namespace zetan
