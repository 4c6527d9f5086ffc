#include "app/QtUserInterface.h"

#include "app/ChangeClothesUnit1.h"
#include "app/KIVMainForm.h"
#include "app/NewCassetteForm.h"
#include "app/SaveErrorUnit.h"
#include "Components/Uc/UcDialogs.h"
#include "Components/Uc/UcMessageForm.h"
#include "base/SysUtils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

// One operation's progress window: made at Begin, freed at End or with the object.
class WindowProgress : public IProgress {
public:
    explicit WindowProgress(QWidget *parent) : FParent(parent) {}
    void Begin(const std::string &caption, int64_t maximum) override
    {
        FWindow = std::make_unique<TChangeClothes>(FParent);
        FWindow->Gauge->MinValue = 0;
        FWindow->Gauge->MaxValue = maximum;
        FWindow->Gauge->SetProgress(0);
        FWindow->Gauge->ForeColor = FColour;
        FWindow->SetCaption(QString::fromStdString(caption));
        FWindow->show();
        // On the screen at once, not only when the first units of work are reported.
        FWindow->Refresh();
    }
    void Advance(int64_t units) override
    {
        if (FWindow)
            SetPosition(FWindow->Gauge->GetProgress() + units);
    }
    void SetPosition(int64_t position) override
    {
        if (!FWindow)
            return;
        FWindow->Gauge->SetProgress(position);
        FWindow->Refresh();
    }
    void End() override
    {
        if (FWindow)
            FWindow->close();
        FWindow.reset();
    }
    void SetColour(uint32_t colour) override
    {
        FColour = colour;
        if (FWindow) {
            FWindow->Gauge->ForeColor = colour;
            FWindow->Gauge->update();
        }
    }

private:
    QWidget *FParent;
    uint32_t FColour = ProgressOrange;
    std::unique_ptr<TChangeClothes> FWindow;
};

int ResultOf(unsigned button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    default: return mrNone;
    }
}

} // namespace

QString WrappableMessageText(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    constexpr QChar breakChance(0x200B);
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        // One word: up to the next blank or line break.
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) <= maxWidth) {
            out += word;
        } else {
            QString part;
            for (const QChar c : word) {
                if (!part.isEmpty() && metrics.horizontalAdvance(part + c) > maxWidth) {
                    out += part + breakChance;
                    part.clear();
                }
                part += c;
                if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
                    out += part + breakChance;
                    part.clear();
                }
            }
            out += part;
        }
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

int QtUserInterface::ShowMessage(const MessageRequest &request, QWidget *parent)
{
    // A box that asks for no button still has OK.
    const unsigned buttons = request.buttons ? request.buttons : unsigned(mbOK);
    // The box wraps its text at half the screen's width; a long path gets places to wrap too.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int wrapWidth = (screen ? screen->availableGeometry().width() : 1024) / 2;
    const QString text = WrappableMessageText(request.text, QFontMetrics(QApplication::font("QMessageBox")), wrapWidth);
    std::unique_ptr<TUcMessageForm> box(
        WideCreateMessageDialog(QStringToWide(text), request.type, buttons, parent, request.defaultButton));
    // Ctrl+C copies the message as it was given.
    box->MessageText = QStringToWide(request.text);
    box->SetCaption(QStringToWide(request.caption.isEmpty() ? QApplication::applicationName() : request.caption));
    // Centred over the window that asked, as every dialog of the program.
    box->setAttribute(Qt::WA_Moved, false);
    const int result = box->exec();
    for (unsigned bit : {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore})
        if ((buttons & bit) && result == ResultOf(bit))
            return result;
    return (request.buttons & mbCancel) ? mrCancel : mrNone;
}

std::unique_ptr<IProgress> QtUserInterface::MakeProgress(QWidget *parent)
{
    // Without a parent the operation belongs to the main window.
    return std::make_unique<WindowProgress>(parent ? parent : KIVForm);
}

bool QtUserInterface::OpenDocumentFile(QWidget *parent, const std::string &initialFolder, std::string &fileName)
{
    TUcOpenDialog dialog(parent);
    dialog.SetTitle(u"Open Lecture File");
    dialog.SetFilter(u"Lecture File (*.kiv)|*.kiv");
    dialog.SetDefaultExt(u"kiv");
    dialog.SetOptions(ofFileMustExist);
    dialog.SetInitialDir(UTF8Decode(initialFolder));
    dialog.SetFileName(UTF8Decode(fileName));
    if (!dialog.Execute())
        return false;
    fileName = UTF8Encode(dialog.GetFileName());
    return true;
}

bool QtUserInterface::SaveDocumentFile(QWidget *parent, std::string &fileName)
{
    // The overwrite question is the program's own.
    TUcSaveDialog dialog(parent);
    dialog.SetTitle(u"Save Lecture File");
    dialog.SetFilter(u"KIV file (*.kiv)|*.kiv");
    dialog.SetDefaultExt(u"kiv");
    dialog.SetInitialDir(UTF8Decode(ExtractFilePath(fileName)));
    dialog.SetFileName(UTF8Decode(fileName));
    if (!dialog.Execute())
        return false;
    fileName = UTF8Encode(dialog.GetFileName());
    return true;
}

TSaveErrorChoice QtUserInterface::SaveErrorChoice(QWidget *parent, const std::string &text, const std::string &helpFolder)
{
    TSaveErrorForm dialog(parent);
    dialog.HelpFolder = helpFolder;
    dialog.SetMessage(text);
    return dialog.exec() == TSaveErrorForm::mrExport ? secExport : secClose;
}

bool QtUserInterface::NewDocumentChoice(QWidget *)
{
    return CassetteForm ? CassetteForm->exec() == 1 : true;
}

bool QtUserInterface::ImportAudioFile(QWidget *parent, const std::string &filter, const std::string &initialFolder,
                                      std::string &fileName)
{
    // The dialog's filters match names in any case, as on the system the documents come from,
    // and it closes only on a file that exists.
    TUcOpenDialog dialog(parent);
    dialog.SetTitle(u"Import audio files");
    dialog.SetFilter(UTF8Decode(filter));
    dialog.SetOptions(ofFileMustExist);
    dialog.SetInitialDir(UTF8Decode(initialFolder));
    if (!fileName.empty())
        dialog.SetFileName(UTF8Decode(ExtractFileName(fileName)));
    if (!dialog.Execute())
        return false;
    fileName = UTF8Encode(dialog.GetFileName());
    return true;
}
