#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QProcess;

namespace zetan {

// A .docx turned into a PDF by LibreOffice run headless. LibreOffice gets a profile and an
// output folder of its own (a LibreOffice the user has open, or another conversion, cannot
// lock it out or mix files up); both go once the conversion ends. The PDF reaches its
// target through the safe write, so that a failure or a timeout leaves the previous PDF as
// it was.
class PdfConversion : public QObject {
    Q_OBJECT
public:
    // LibreOffice's own conversion of a report takes a few seconds; a first start with a new
    // profile somewhat more.
    static constexpr int DefaultTimeoutMs = 180000;

    PdfConversion(const QString& docx, const QString& pdf, QObject* parent = nullptr);
    ~PdfConversion() override; // stops a conversion still running

    // The "soffice" found on the PATH, or an empty string.
    static QString libreOfficeProgram();
    // Why no PDF can be made here (LibreOffice missing), or an empty string when it can.
    static QString unavailableReason();

    void setTimeout(int milliseconds) { timeoutMs = milliseconds; }

    // Converts and waits for the end: for zetan-cli and the benchmarks.
    bool run(QString* error);
    // Starts the conversion and returns at once; `finished` tells the end. False (with the
    // message) when it could not start; `finished` is then not emitted.
    bool start(QString* error);
    bool isRunning() const;

signals:
    // `error` is the French message of a failure, empty on success.
    void finished(bool succeeded, const QString& error);

private:
    bool prepare(QString* error);
    // Reads what LibreOffice left and moves the PDF into place.
    bool complete(bool timedOut, QString* error);
    // Stops LibreOffice and everything it started.
    void killProcess();
    // The process, its timer and the private folders gone.
    void release();

    QString docx;
    QString pdf;
    int timeoutMs = DefaultTimeoutMs;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zetan
