// The system calls of the layer that reach windows, drawing, processes and the desktop shell.
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QFontMetrics>
#include <QSysInfo>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <cstring>
#include <pwd.h>
#include <unistd.h>

// Carries out window text, text drawing, name queries, program starts, menu items and shell file
// operations with Qt and POSIX calls. The entry points convert UTF-16 arguments to Qt strings and
// report failure by their result, in many cases with a code left through SetLastError.
// DrawTextBiDiModeFlags prepares flags that Uc_DrawTextW then turns into Qt alignment. A file
// operation splits its name lists, expands patterns into real names, settles whether the target is
// a folder, and then handles one source after another until one fails. Apart from the last error,
// the calls keep no state between them.
bool Uc_SetWindowTextW(QWidget *window, const WideChar *text)
{
    if (!window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const QString value = text ? QString::fromUtf16(text) : QString();
    // A top-level window gets its title set even when it has a "text" property; the property is
    // used only for widgets inside a window.
    if (window->metaObject()->indexOfProperty("text") >= 0 && !window->isWindow())
        window->setProperty("text", value);
    else
        window->setWindowTitle(value);
    return true;
}

namespace {

// Splits "&"-prefixed text into the shown text and the index of the underlined character.
QString stripPrefix(const QString &text, int &underline)
{
    QString out;
    underline = -1;
    // "Save &As" gives "Save As" with underline 5, and "A&&B" gives "A&B" with underline -1. An
    // "&" at the very end has nothing to mark and stays in the text. With several marks the last
    // one wins.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                underline = int(out.size());
        }
        out += text[i];
    }
    return out;
}

} // namespace

int Uc_DrawTextW(QPainter *painter, const WideChar *text, int count, QRect *rect, uint32_t format)
{
    if (!painter || !rect || !text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count reads up to the terminator, and a count beyond the text's end also stops
    // there.
    size_t n = 0;
    while (text[n] && (count < 0 || n < size_t(count)))
        ++n;
    QString s = QString::fromUtf16(text, qsizetype(n));
    int underline = -1;
    if (!(format & DT_NOPREFIX))
        s = stripPrefix(s, underline);
    if (format & DT_EXPANDTABS)
        s.replace(u'\t', QStringLiteral("        "));
    const QFontMetrics metrics(painter->font());
    // Left and right are the page's, whatever the painter's layout direction.
    int flags = Qt::AlignAbsolute;
    // DT_LEFT is 0 and cannot be tested, so left is what remains when neither other bit is set.
    // Centre wins when both bits are given.
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical alignment counts only for a single line; text of several lines starts at the top
    // whatever DT_VCENTER or DT_BOTTOM say.
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
        flags |= Qt::TextWordWrap;
    if (format & DT_RTLREADING)
        flags |= Qt::TextForceRightToLeft;
    // Qt would break the line at a newline, so "a\r\nb" is turned into "a b" first.
    if (format & DT_SINGLELINE)
        s.replace(u'\n', u' ').remove(u'\r');
    // This runs after the line breaks are gone, so the width is measured on the final line. It
    // also comes before DT_CALCRECT, so a caller that measures with an ellipsis must pass a
    // rectangle that already has the wanted width.
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        s = metrics.elidedText(s, Qt::ElideRight, rect->width());
    // Measuring draws nothing. The rectangle's width limits the text only when it wraps; otherwise
    // a huge box lets every line run out in full. Alignment may shift the box found inside that
    // space, so only its size is taken and the caller's left and top are kept.
    if (format & DT_CALCRECT) {
        // An empty text still takes one line.
        const QRect bound = metrics.boundingRect(QRect(rect->left(), rect->top(), (flags & Qt::TextWordWrap) ? rect->width() : 0x3FFFFFFF, 0x3FFFFFFF),
                                                 flags, s.isEmpty() ? QStringLiteral(" ") : s);
        const int width = s.isEmpty() ? 0 : bound.width();
        *rect = QRect(rect->left(), rect->top(), width, bound.height());
        return bound.height();
    }
    QRect drawn;
    // Save and restore keep the clip set here from reaching the caller's later drawing. The clip
    // is intersected, so it can only narrow one the caller has set.
    painter->save();
    if (!(format & DT_NOCLIP))
        painter->setClipRect(*rect, Qt::IntersectClip);
    if (underline >= 0 && (format & DT_SINGLELINE)) {
        // Draw with the mnemonic underlined, as a "&" prefix asks.
        QString prefixed = s;
        prefixed.insert(underline, u'&');
        painter->drawText(*rect, flags | Qt::TextShowMnemonic, prefixed, &drawn);
    } else {
        // Without Qt::TextShowMnemonic an "&" left in the text is drawn as an ordinary character.
        painter->drawText(*rect, flags, s, &drawn);
    }
    painter->restore();
    // When the drawn box has no height, one line of the font is reported instead.
    return drawn.height() > 0 ? drawn.height() : metrics.height();
}

uint32_t DrawTextBiDiModeFlags(const QWidget &control, uint32_t flags)
{
    if (control.layoutDirection() != Qt::RightToLeft)
        return flags;
    // Uc_DrawTextW aligns absolutely, so the mirroring has to happen here. Left is the absence of
    // both bits, so toggling DT_RIGHT swaps the sides: 0x20 becomes 0x20022, and 0x22 becomes
    // 0x20020. Centred text, 0x21, only gains the reading flag and becomes 0x20021.
    if (flags & DT_RIGHT)
        flags &= ~DT_RIGHT;
    else if (!(flags & DT_CENTER))
        flags |= DT_RIGHT;
    return flags | DT_RTLREADING;
}

namespace {

// On entry the size is the buffer's capacity with the terminator counted. On success it becomes
// the length without it, and on a short or null buffer the capacity needed. For "pc", a capacity
// of 3 succeeds and reports 2, while a capacity of 2 fails and reports 3.
bool nameToBuffer(const QString &name, WideChar *buffer, uint32_t *size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const WideString w = QStringToWide(name);
    if (!buffer || w.size() + 1 > *size) {
        *size = static_cast<uint32_t>(w.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(WideChar));
    *size = static_cast<uint32_t>(w.size());
    return true;
}

} // namespace

bool Uc_GetComputerNameW(WideChar *buffer, uint32_t *size)
{
    return nameToBuffer(QSysInfo::machineHostName(), buffer, size);
}

bool Uc_GetUserNameW(WideChar *buffer, uint32_t *size)
{
    // The environment comes first; the account database is asked by user id only when USER is
    // unset or empty.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd *pw = ::getpwuid(::getuid()))
            name = QString::fromUtf8(pw->pw_name);
    }
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The user name counts its terminator in the size it reports.
    const bool ok = nameToBuffer(name, buffer, size);
    // Only success needs the extra one, since the size reported on failure already counts the
    // terminator. "ann" gives 4 either way.
    if (ok)
        *size += 1;
    return ok;
}

intptr_t Uc_ShellExecuteW(QWidget *, const WideChar *operation, const WideChar *file, const WideChar *parameters,
                          const WideChar *directory, int)
{
    const QString op = operation && *operation ? QString::fromUtf16(operation) : QStringLiteral("open");
    if (!file || !*file)
        return 2; // file not found
    const QString target = QString::fromUtf16(file);
    const QString args = parameters ? QString::fromUtf16(parameters) : QString();
    const QString dir = directory ? QString::fromUtf16(directory) : QString();
    if (op.compare(u"open", Qt::CaseInsensitive) != 0 && op.compare(u"explore", Qt::CaseInsensitive) != 0)
        return 31; // no association for the operation
    // A relative target is looked up in the given directory; an absolute one ignores it.
    const QFileInfo info(QDir(dir).filePath(target));
    // Folders usually carry the execute permission too, so isFile keeps them out of this branch.
    // The parameters are used only here; a document or address is opened without them.
    if (info.exists() && info.isExecutable() && info.isFile()) {
        if (!QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(args), dir))
            return 2;
        return 42;
    }
    const QUrl url = info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl(target);
    // A name that is neither an existing file nor an address with a scheme ends here, so a missing
    // "notes.txt" counts as not found and is not passed to the desktop.
    if (!url.isValid() || (!info.exists() && url.scheme().isEmpty()))
        return 2;
    return QDesktopServices::openUrl(url) ? 42 : 31;
}

bool Uc_CreateProcessW(const WideChar *applicationName, const WideChar *commandLine, const WideChar *environment,
                       const WideChar *currentDirectory, TProcessInformation *info)
{
    QStringList words = commandLine ? QProcess::splitCommand(QString::fromUtf16(commandLine)) : QStringList();
    QString program = applicationName && *applicationName ? QString::fromUtf16(applicationName) : QString();
    if (program.isEmpty()) {
        if (words.isEmpty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // With no application name the first word is the program: "tool -a b" runs "tool" with
        // "-a" and "b".
        program = words.takeFirst();
    } else if (!words.isEmpty()) {
        words.removeFirst(); // the command line repeats the program's name first
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(words);
    if (currentDirectory)
        process.setWorkingDirectory(QString::fromUtf16(currentDirectory));
    if (environment) {
        QProcessEnvironment env;
        for (const WideString &entry : ExtractStringsFromStringArray(environment)) {
            // Searching from index 1 splits "=C:=x" into "=C:" and "x". Only the first "=" found
            // divides, so "A=b=c" gives "A" the value "b=c". An entry with no such "=" is skipped.
            const size_t equals = entry.find(u'=', 1); // an entry that begins with "=" keeps it in its name
            if (equals != WideString::npos)
                env.insert(WideToQString(entry.substr(0, equals)), WideToQString(entry.substr(equals + 1)));
        }
        process.setProcessEnvironment(env);
    }
    qint64 pid = 0;
    // A detached program outlives the local QProcess, whose destructor would kill one begun with
    // start(). Every failure to start is reported as a missing file, whatever its cause.
    if (!process.startDetached(&pid)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (info)
        info->ProcessId = pid;
    return true;
}

bool Uc_InsertMenuItemW(QMenu *menu, uint32_t position, const WideChar *text)
{
    if (!menu) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The menu is the action's parent and deletes it.
    auto *action = new QAction(text ? QString::fromUtf16(text) : QString(), menu);
    const auto actions = menu->actions();
    // A null "before" action appends. In a menu of three, position 1 inserts ahead of the second
    // item, while 3 or 0xFFFFFFFF adds at the end.
    menu->insertAction(position < uint32_t(actions.size()) ? actions[int(position)] : nullptr, action);
    return true;
}

uint32_t Uc_GetFileVersionInfoSizeW(const WideChar *, uint32_t *handle)
{
    if (handle)
        *handle = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

bool Uc_GetFileVersionInfoW(const WideChar *, uint32_t, uint32_t, void *)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool Uc_VerQueryValueW(const void *, const WideChar *, void **buffer, uint32_t *length)
{
    // The outputs are cleared even though the call fails, so the caller's variables hold null and
    // 0 rather than old values.
    if (buffer)
        *buffer = nullptr;
    if (length)
        *length = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

namespace {

std::vector<QString> nameList(const WideChar *p)
{
    std::vector<QString> names;
    // A null list gives no names, which Uc_SHFileOperationW rejects for sources and, except when
    // deleting, for targets.
    if (!p)
        return names;
    for (const WideString &s : ExtractStringsFromStringArray(p))
        names.push_back(WideToQString(s));
    return names;
}

// The sources with every name whose last part holds "*" or "?" replaced by the names it matches
// (without "." and ".."); a pattern that matches nothing stays, so that it is reported missing.
std::vector<QString> expandSources(const std::vector<QString> &names, bool &expanded)
{
    std::vector<QString> out;
    expanded = false;
    for (const QString &name : names) {
        // Only the last part is looked at, so a "*" in a folder's name is taken literally.
        const QString part = QFileInfo(name).fileName();
        if (!part.contains(u'*') && !part.contains(u'?')) {
            out.push_back(name);
            continue;
        }
        // Set for a pattern even when it matches one name or none, because the caller's choice of
        // target depends on the pattern and not on the number of matches.
        expanded = true;
        const QString folder = name.left(name.size() - part.size());
        TWin32FindDataW data;
        void *search = Uc_FindFirstFileW(QStringToWide(name).c_str(), &data);
        bool any = false;
        for (bool more = search != nullptr; more; more = Uc_FindNextFileW(search, &data)) {
            // Kept, these two would make the operation act on the folder itself and on its parent.
            if (data.cFileName == u"." || data.cFileName == u"..")
                continue;
            out.push_back(folder + WideToQString(data.cFileName));
            any = true;
        }
        if (search)
            Uc_FindClose(search);
        if (!any)
            out.push_back(name);
    }
    return out;
}

// Copies depth first and stops at the first failure, leaving what was already copied. An existing
// folder is merged into, since mkpath accepts it, but an existing file makes the copy fail because
// Uc_CopyFileW is told not to overwrite.
bool copyTree(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (!info.isDir())
        return Uc_CopyFileW(QStringToWide(from).c_str(), QStringToWide(to).c_str(), true);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!copyTree(entry.absoluteFilePath(), QDir(to).filePath(entry.fileName())))
            return false;
    return true;
}

} // namespace

int Uc_SHFileOperationW(TSHFileOpStructW *op)
{
    if (!op)
        return int(ERROR_INVALID_PARAMETER);
    op->fAnyOperationsAborted = false;
    op->hNameMappings = nullptr;
    bool wildcards = false;
    const std::vector<QString> from = expandSources(nameList(op->pFrom), wildcards), to = nameList(op->pTo);
    if (from.empty())
        return int(ERROR_INVALID_PARAMETER);
    const bool intoFolder = op->wFunc != FO_DELETE && to.size() == 1 && (wildcards || from.size() > 1);
    if (intoFolder && !QFileInfo(to[0]).isDir() && !QDir().mkpath(to[0]))
        return int(ERROR_PATH_NOT_FOUND);
    // Nothing is rolled back: when a source fails, those before it stay copied, moved or deleted.
    for (size_t i = 0; i < from.size(); ++i) {
        const QString &source = from[i];
        if (!QFileInfo::exists(source))
            return int(ERROR_FILE_NOT_FOUND);
        if (op->wFunc == FO_DELETE) {
            bool ok;
            if (op->fFlags & FOF_ALLOWUNDO)
                ok = QFile::moveToTrash(source);
            else if (QFileInfo(source).isDir())
                ok = QDir(source).removeRecursively();
            else
                ok = QFile::remove(source);
            if (!ok)
                return int(ERROR_ACCESS_DENIED);
            continue;
        }
        // Tested only after the delete branch, which needs no target.
        if (to.empty())
            return int(ERROR_INVALID_PARAMETER);
        // One target per source, or one folder that receives them all (always so for patterns).
        QString target = to.size() == from.size() && !wildcards ? to[i] : to[0];
        // Moving "a.txt" to an existing folder "out" gives "out/a.txt". A rename takes its target
        // as the complete new name and does not step into a folder.
        if (QFileInfo(target).isDir() && op->wFunc != FO_RENAME)
            target = QDir(target).filePath(QFileInfo(source).fileName());
        bool ok = false;
        switch (op->wFunc) {
        case FO_COPY: ok = copyTree(source, target); break;
        case FO_MOVE:
        case FO_RENAME: ok = Uc_MoveFileW(QStringToWide(source).c_str(), QStringToWide(target).c_str()); break;
        default: return int(ERROR_INVALID_PARAMETER);
        }
        // ERROR_ACCESS_DENIED stands in when the last error is 0, since returning 0 would mean
        // success.
        if (!ok)
            return int(GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED);
    }
    return 0;
}

void Uc_SHFreeNameMappings(void *mappings)
{
    StrDisposeW(static_cast<WideChar *>(mappings));
}

WideChar *Uc_SHBrowseForFolderW(QWidget *parent, const WideChar *title)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, title ? QString::fromUtf16(title) : QString());
    // Cancelling the dialog gives an empty text and so a null result. Otherwise the caller owns
    // the copy returned.
    if (folder.isEmpty())
        return nullptr;
    return StrNewW(QStringToWide(folder).c_str());
}

bool Uc_SHGetPathFromIDListW(const WideChar *item, WideChar *path)
{
    if (!item || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The item is already the path as text, the form Uc_SHBrowseForFolderW returns, so it is only
    // copied. No size is passed, so the buffer must have room for the whole text and its
    // terminator.
    StrCopyW(path, item);
    return true;
}

bool Uc_SHGetFileInfoW(const WideChar *path, uint32_t, TSHFileInfoW *info, uint32_t)
{
    if (!path || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Asked first, so that a failure leaves the caller's structure untouched. The attributes and
    // flags passed in have no effect, and all fields are filled on success.
    const uint32_t attributes = Uc_GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const QString name = QString::fromUtf16(path);
    *info = TSHFileInfoW();
    info->dwAttributes = attributes;
    info->szDisplayName = QStringToWide(QFileInfo(name).fileName());
    info->szTypeName = QStringToWide(QMimeDatabase().mimeTypeForFile(name).comment());
    return true;
}

QIcon Uc_ExtractAssociatedIconW(const WideChar *path)
{
    // A null or unreachable path gives a null icon, which the caller can tell by isNull().
    if (!path || Uc_GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return QIcon();
    return QFileIconProvider().icon(QFileInfo(QString::fromUtf16(path)));
}
