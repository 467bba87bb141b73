#include "SheetRecovery.h"

#include "ActionTable.h"
#include "AppIcons.h"
#include "Datas_dmd.h"
#include "DiagramDocument.h"
#include "DiagramEditor.h"
#include "G_Code.h"
#include "Prompts.h"
#include "RecoveryStore.h"
#include "RichTextEdit.h"
#include "SheetRegistry.h"
#include "Workspace.h"

#include <QDataStream>
#include <QIODevice>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>

namespace zetan {

namespace {

// A copy is lines of base64 fields after this first line: "feuille <state>", "ligne
// <dataset> <rowid> <modif|ajout> <fields>", "dessin <editor> <text>", "texte <edit> <rtf>".
// A copy without it is a sheet's own state, as the first copies were written.
const QByteArray copyHeader = "ZETAN-REPRISE 1";

QByteArray encode(const QString& text) {
    return text.toUtf8().toBase64();
}
QString decode(const QByteArray& field) {
    return QString::fromUtf8(QByteArray::fromBase64(field));
}

using FieldValues = QList<QPair<QString, QVariant>>;

QByteArray encodeFields(const FieldValues& fields) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << fields;
    return bytes.toBase64();
}
std::optional<FieldValues> decodeFields(const QByteArray& field) {
    QDataStream in(QByteArray::fromBase64(field));
    in.setVersion(QDataStream::Qt_6_4);
    FieldValues fields;
    in >> fields;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return fields;
}

QList<Dataset*> allDatasets() {
    TdmdDatas& datas = dmdDatas();
    return datas.studyDatasets() + datas.parameterDatasets();
}

Dataset* datasetNamed(const QString& name) {
    for (Dataset* ds : allDatasets())
        if (ds->objectName() == name)
            return ds;
    return nullptr;
}

// Widgets are found again by their object name, unnamed ones by their place.
template <typename W> QString widgetKey(const QList<W*>& all, const W* widget) {
    return widget->objectName().isEmpty() ? QStringLiteral("#%1").arg(all.indexOf(widget))
                                          : widget->objectName();
}
template <typename W> W* widgetByKey(const QList<W*>& all, const QString& key) {
    if (key.startsWith(u'#')) {
        bool ok = false;
        const int index = key.mid(1).toInt(&ok);
        return ok ? all.value(index) : nullptr;
    }
    for (W* w : all)
        if (w->objectName() == key)
            return w;
    return nullptr;
}

QByteArray record(std::initializer_list<QByteArray> fields) {
    QByteArray line;
    for (const QByteArray& f : fields)
        line += (line.isEmpty() ? "" : " ") + f;
    return line + '\n';
}

// Puts one pending row back: the same row in edit, or a new one, with the sheet's values.
bool restoreRow(Sheet* sheet, const QList<QByteArray>& f, QStringList& problems) {
    Dataset* ds = f.size() == 5 ? datasetNamed(decode(f[1])) : nullptr;
    const std::optional<FieldValues> values = ds ? decodeFields(f[4]) : std::nullopt;
    bool numeric = false;
    const qint64 rowId = f.value(2).toLongLong(&numeric);
    if (!ds || !ds->isActive() || !values || !numeric) {
        problems << QStringLiteral("Une ligne récupérée ne peut pas être lue.");
        return false;
    }
    const bool added = f[3] == "ajout";
    if (added) {
        // A sheet that starts its new row on opening already holds it; a row pending for
        // another sheet is not stored behind the user's back.
        if (ds->state() == Dataset::State::Insert && !ds->onlyOthersChanges(sheet)) {
            if (!ds->edit(sheet))
                return false;
        } else if (ds->isEditing()) {
            problems << QStringLiteral("Une nouvelle ligne de « %1 » attend d'être enregistrée "
                                       "par une autre feuille.")
                            .arg(ds->tableName());
            return false;
        } else if (!ds->append(sheet)) {
            return false;
        }
    } else {
        const int index = ds->indexOfRowId(rowId);
        // Moving would store another sheet's pending row: the user saves that one first.
        const bool reachable =
            index >= 0 && (index == ds->currentIndex() || (!ds->isEditing() && ds->moveTo(index)));
        if (!reachable) {
            problems << QStringLiteral("Une ligne modifiée de « %1 » n'existe plus dans l'étude.")
                            .arg(ds->tableName());
            return false;
        }
        if (!ds->edit(sheet))
            return false;
    }
    for (const auto& [field, value] : *values)
        if (!ds->setValue(field, value, sheet))
            problems << QStringLiteral("La valeur de %1 n'a pas pu être reprise.").arg(field);
    return true;
}

} // namespace

QByteArray SheetRecovery::captureState(const Sheet* sheet) {
    QByteArray body;
    if (const QByteArray own = sheet->recoveryState(); !own.isEmpty())
        body += record({"feuille", own.toBase64()});
    for (Dataset* ds : allDatasets()) {
        if (!ds->hasChangesOf(sheet))
            continue;
        body += record({"ligne", encode(ds->objectName()), QByteArray::number(ds->currentRowId()),
                        ds->state() == Dataset::State::Insert ? "ajout" : "modif",
                        encodeFields(ds->changesOf(sheet))});
    }
    const QList<DiagramEditor*> editors = sheet->findChildren<DiagramEditor*>();
    for (const DiagramEditor* editor : editors)
        if (!editor->document()->undoStack()->isClean())
            body += record({"dessin", encode(widgetKey(editors, editor)),
                            encode(editor->document()->saveText())});
    const QList<RichTextEdit*> texts = sheet->findChildren<RichTextEdit*>();
    for (const RichTextEdit* edit : texts)
        if (edit->isChanged() && !edit->isReadOnly())
            body += record({"texte", encode(widgetKey(texts, edit)), encode(edit->rtf())});
    return body.isEmpty() ? QByteArray() : copyHeader + '\n' + body;
}

QByteArray SheetRecovery::sheetPart(const QByteArray& copy) {
    if (!copy.startsWith(copyHeader + '\n'))
        return copy;
    for (const QByteArray& line : copy.split('\n'))
        if (line.startsWith("feuille "))
            return QByteArray::fromBase64(line.mid(8));
    return {};
}

bool SheetRecovery::restoreState(Sheet* sheet, const QByteArray& copy) {
    if (!copy.startsWith(copyHeader + '\n'))
        return sheet->restoreRecoveryState(copy);
    QList<QList<QByteArray>> records;
    for (const QByteArray& line : copy.split('\n').mid(1))
        if (!line.isEmpty())
            records << line.split(' ');
    bool restored = false;
    QStringList problems;
    // The sheet's own part first (it may hold its table's row), then the rows it changed,
    // then the drawings and the texts, which a row moved under them would show again.
    for (const auto& f : records)
        if (f[0] == "feuille" && f.size() == 2)
            restored |= sheet->restoreRecoveryState(QByteArray::fromBase64(f[1]));
    for (const auto& f : records)
        if (f[0] == "ligne")
            restored |= restoreRow(sheet, f, problems);
    const QList<DiagramEditor*> editors = sheet->findChildren<DiagramEditor*>();
    for (const auto& f : records) {
        if (f[0] != "dessin" || f.size() != 3)
            continue;
        DiagramEditor* editor = widgetByKey(editors, decode(f[1]));
        if (!editor) {
            problems << QStringLiteral("Un dessin récupéré n'a plus sa place dans la feuille.");
            continue;
        }
        QString error;
        if (!editor->document()->loadText(decode(f[2]), &error)) {
            problems << QStringLiteral("Le diagramme récupéré ne peut pas être lu.\n") + error;
            continue;
        }
        // Not what the study holds: the sheet counts it as unsaved until stored.
        editor->document()->undoStack()->resetClean();
        restored = true;
    }
    const QList<RichTextEdit*> texts = sheet->findChildren<RichTextEdit*>();
    for (const auto& f : records) {
        if (f[0] != "texte" || f.size() != 3)
            continue;
        RichTextEdit* edit = widgetByKey(texts, decode(f[1]));
        if (!edit || edit->isReadOnly()) {
            problems << QStringLiteral("Un texte récupéré n'a plus sa place dans la feuille.");
            continue;
        }
        edit->setChangedRtf(decode(f[2]));
        restored = true;
    }
    if (!problems.isEmpty())
        prompts().error(problems.join(u'\n'));
    return restored;
}

SheetRecovery::SheetRecovery(Workspace* workspace, QObject* parent)
    : QObject(parent), workspace(workspace), timer(new QTimer(this)) {
    timer->setInterval(defaultInterval);
    connect(timer, &QTimer::timeout, this, &SheetRecovery::writeCopies);
    connect(workspace, &Workspace::sheetOpened, this, &SheetRecovery::watch);
    timer->start();
}

void SheetRecovery::setInterval(int milliseconds) {
    timer->start(milliseconds);
}

int SheetRecovery::interval() const {
    return timer->interval();
}

QString SheetRecovery::folder() const {
    return folderOverride.isEmpty() ? G_Code::recoveryFolder() : folderOverride;
}

void SheetRecovery::addOpener(const QString& sheetName, Opener opener) {
    openers.insert(sheetName, std::move(opener));
}

QList<Sheet*> SheetRecovery::openSheets() const {
    QList<Sheet*> sheets;
    QTabWidget* tabs = workspace->tabs();
    for (int i = 1; i < tabs->count(); ++i)
        if (Sheet* sheet = tabs->widget(i)->findChild<Sheet*>(); sheet && !sheet->isClosing())
            sheets << sheet;
    return sheets;
}

void SheetRecovery::watch(QWidget* widget) {
    auto* sheet = qobject_cast<Sheet*>(widget);
    if (!sheet)
        return;
    // Tabs stay open only within one study: the study of the sheet is the one open now.
    const auto drop = [this, study = G_Code::StudyPath, name = sheet->objectName()] {
        if (!study.isEmpty())
            RecoveryStore::remove(folder(), study, name);
    };
    connect(sheet, &Sheet::saved, this, drop);
    connect(sheet, &Sheet::closed, this, drop);
}

void SheetRecovery::writeCopies() {
    const QString study = G_Code::StudyPath;
    if (!G_Code::StudyOpen || study.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Sheet* sheet : openSheets()) {
        const QByteArray state = sheet->hasUnsavedChanges() ? captureState(sheet) : QByteArray();
        if (state.isEmpty()) {
            RecoveryStore::remove(folder(), study, sheet->objectName());
            continue;
        }
        // A copy that cannot be written is tried again at the next round; the sheet's
        // work is still on screen, so nobody is interrupted for it.
        (void)RecoveryStore::write(
            folder(), RecoveryEntry{study, sheet->objectName(), sheet->windowTitle(), now, state});
    }
}

void SheetRecovery::dropCopies() {
    const QString study = G_Code::StudyPath;
    if (study.isEmpty())
        return;
    for (Sheet* sheet : openSheets())
        RecoveryStore::remove(folder(), study, sheet->objectName());
}

SheetRequest SheetRecovery::requestFor(const QString& sheetName, const QByteArray& state) const {
    if (const auto opener = openers.constFind(sheetName); opener != openers.constEnd())
        return (*opener)(state);
    const SheetRegistry& registry = SheetRegistry::instance();
    for (const ActionInfo& info : actionTable()) {
        const SheetEntry* entry = registry.find(info.name);
        if (entry && entry->sheetName == sheetName)
            return SheetRequest{entry->sheetName, entry->create, info.tabCaption,
                                themeIcon(info.icon), info.needsStudy};
    }
    return {};
}

void SheetRecovery::offerCopies() {
    const QString study = G_Code::StudyPath;
    if (!G_Code::StudyOpen || study.isEmpty())
        return;
    const QString recover = QStringLiteral("Récupérer");
    const QString drop = QStringLiteral("Supprimer");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const RecoveryEntry& entry : RecoveryStore::entriesFor(folder(), study)) {
        const std::optional<int> answer =
            prompts().choice(RecoveryStore::offerText(entry, now), {recover, drop});
        if (!answer)
            continue; // asked again at the next opening
        if (*answer == 1) {
            RecoveryStore::remove(folder(), study, entry.sheet);
            continue;
        }
        const SheetRequest request = requestFor(entry.sheet, sheetPart(entry.state));
        // What the copy belongs to is gone (a table deleted since): asking again would
        // only repeat the refusal.
        if (!request.create) {
            prompts().error(
                QStringLiteral("Les modifications de « %1 » ne peuvent pas être rouvertes : "
                               "ce qu'elles modifiaient n'existe plus dans l'étude.")
                    .arg(entry.caption));
            RecoveryStore::remove(folder(), study, entry.sheet);
            continue;
        }
        auto* sheet = qobject_cast<Sheet*>(workspace->openSheet(request));
        if (!sheet)
            continue; // refused with its message; the copy stays for the next opening
        // A state the sheet cannot read was told by the sheet.
        if (!restoreState(sheet, entry.state))
            RecoveryStore::remove(folder(), study, entry.sheet);
    }
}

} // namespace zetan
