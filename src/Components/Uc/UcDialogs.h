#pragma once
// The open and save file dialogs with wide file names, filter, folder and title, and the wide
// message, input and file-prompt routines (the message form itself is in UcMessageForm.h).
// The dialogs run Qt's own file dialog (the same on every desktop, so tests see what users see)
// and hand back any number of chosen files of any length.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcSystem.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QFileDialog;
#include <QStringList>
class QWidget;

// Options of the file dialogs, as the class library numbers them.
using TOpenOptions = uint32_t;
inline constexpr TOpenOptions ofReadOnly = 0x0001;
inline constexpr TOpenOptions ofOverwritePrompt = 0x0002;
inline constexpr TOpenOptions ofAllowMultiSelect = 0x0200;
inline constexpr TOpenOptions ofExtensionDifferent = 0x0400;
inline constexpr TOpenOptions ofPathMustExist = 0x0800;
inline constexpr TOpenOptions ofFileMustExist = 0x1000;

class TUcOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TUcOpenDialog(QWidget *owner = nullptr);
    ~TUcOpenDialog() override;

    // Shows the dialog modally; true when the user chose a file. Cancelled, it leaves FileName,
    // the options and the filter index as they were, and Files empty.
    virtual bool Execute();

    WideString GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const WideString &ext) { FDefaultExt = ext; }
    WideString GetFileName() const { return FFileName; }
    void SetFileName(const WideString &name) { FFileName = name; }
    // "Description|patterns|Description|patterns", patterns separated by ";".
    WideString GetFilter() const { return FFilter; }
    void SetFilter(const WideString &filter) { FFilter = filter; }
    // The chosen filter, counted from 1.
    int GetFilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    WideString GetInitialDir() const { return FInitialDir; }
    // Drops one trailing "/" unless the folder is the root.
    void SetInitialDir(const WideString &dir);
    WideString GetTitle() const { return FTitle; }
    void SetTitle(const WideString &title) { FTitle = title; }
    TOpenOptions GetOptions() const { return FOptions; }
    void SetOptions(TOpenOptions options) { FOptions = options; }
    // Every chosen file with its full path, in the order chosen.
    TUcStringList &GetFiles() { return *FFiles; }

    // Asked before the dialog closes on a choice (Files and FileName hold it); false keeps the
    // dialog open.
    std::function<bool(TUcOpenDialog &)> OnCanClose;
    // Whether a file or folder shows in the list; all show when unset.
    std::function<bool(const WideString &path)> OnIncludeItem;

    // The Qt dialog while Execute runs, else null.
    QFileDialog *Dialog() const { return FDialog; }

    // The filter as Qt's name filters: "Description (*.a *.b)" for each pair; a description
    // that ends in its own patterns in brackets keeps them as the one bracket. A description
    // without patterns is dropped.
    static QStringList NameFilters(const WideString &filter);

protected:
    bool DoExecute(bool save);

private:
    QWidget *FOwner;
    WideString FDefaultExt, FFileName, FFilter, FInitialDir, FTitle;
    int FFilterIndex = 1;
    TOpenOptions FOptions = 0;
    std::unique_ptr<TUcStringList> FFiles;
    QFileDialog *FDialog = nullptr;
};

class TUcSaveDialog : public TUcOpenDialog {
    Q_OBJECT
public:
    using TUcOpenDialog::TUcOpenDialog;
    bool Execute() override;
};

// Asks for a file name with an open dialog (or a save dialog that asks before overwriting);
// an empty filter offers all files. fileName holds the proposal and receives the choice.
bool WidePromptForFileName(WideString &fileName, const WideString &filter, const WideString &defaultExt,
                           const WideString &title, const WideString &initialDir, bool saveDialog,
                           QWidget *owner = nullptr);

// A box with a prompt and one edit holding value, OK and Cancel: true and the edited text on OK.
// The edit takes a value of any length (never fewer than 255 characters).
bool WideInputQuery(const WideString &caption, const WideString &prompt, WideString &value, QWidget *owner = nullptr);
// The edited text on OK, else def.
WideString WideInputBox(const WideString &caption, const WideString &prompt, const WideString &def,
                        QWidget *owner = nullptr);
