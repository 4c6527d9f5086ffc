/*
 * Lets the user reorder, delete and merge sections in a list, then writes the result to the
 * working folder. Fill copies the model into the dialog, and each row of the list stands for the
 * item at the same index in that copy. An editing button reads the selected rows as flags, hands
 * them to the model and redraws the list from it, so nothing reaches the disk before Save Changes.
 * Saving runs in a loop, because a low-space answer can send the user to choose another folder and
 * try again. The second dialog is that low-space notice, whose result code decides between another
 * try and going back.
 */
#include "RearrangeForm.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "MessageNameForm.h"
#include "ShellUtils.h"
#include "conversion/TitleCodePage.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "recorder/DocumentIO.h"
#include "recorder/RearrangeSave.h"

TRearrangeForm *RearrangeForm = nullptr;

namespace {
// Lines of section titles, in the title code page.
QString titleText(const std::string &s) { return TitleCodePage::ToText(s); }
} // namespace

TRearrangeForm::TRearrangeForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Rearrange Sections"));
    resize(382, 264);
    Label2 = new QLabel(QStringLiteral("Sections:"), this);
    Label2->move(4, 2);
    Label1 = new QLabel(this);
    Label1->hide();
    // The rows carry no link to their section except their position, so sorting or filtering this
    // list would break the match with FModel.Items.
    MessagesBox = new QListWidget(this);
    MessagesBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MessagesBox->setGeometry(3, 15, 217, 243);
    auto button = [this](const char *text, int top, void (TRearrangeForm::*slot)()) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setGeometry(227, top, 150, 25);
        // Push buttons in a QDialog are auto-default, so Enter pressed in the list would otherwise
        // click one of them.
        b->setAutoDefault(false);
        // Key events go to the widget with the focus, so the buttons are watched too and Ctrl+A
        // works after one was clicked.
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnMoveUp = button("Move Up", 17, &TRearrangeForm::btnMoveUpClick);
    btnMoveDown = button("Move Down", 49, &TRearrangeForm::btnMoveDownClick);
    btnDelete = button("Delete", 81, &TRearrangeForm::btnDeleteClick);
    btnMerge = button("Merge", 113, &TRearrangeForm::btnMergeClick);
    btnSave = button("Save Changes", 198, &TRearrangeForm::btnSaveClick);
    btnCancel = button("Cancel", 230, &TRearrangeForm::btnCancelClick);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(234, 167, 136, 3);
    MessagesBox->installEventFilter(this);
    // Mouse presses in a list arrive at its viewport, not at the list widget, so the filter is
    // needed on both.
    MessagesBox->viewport()->installEventFilter(this);
}

// Takes a copy of the model, so edits here don't touch the caller's. Returns false when there are
// no sections to show; the dialog is laid out all the same.
bool TRearrangeForm::Fill(const RearrangeModel &model)
{
    FModel = model;
    MessagesBox->clear();
    int widest = 0, total = 0;
    for (const auto &item : FModel.Items) {
        // The hidden Label1 serves as a ruler: sized to each title in turn, it gives the widest
        // line and the summed height, with 3 pixels added per line.
        Label1->setText(titleText(item.Line));
        Label1->adjustSize();
        widest = std::max(widest, Label1->width());
        total += Label1->height() + 3;
        MessagesBox->addItem(titleText(item.Line));
    }
    layOut(widest, total);
    return !FModel.Items.empty();
}

// Sizes the list to its contents within limits and moves the rest along. A widest title of 300
// gives a list 320 wide, buttons at x = 333 and a window 493 wide; from 700 on the list stays at
// 720.
void TRearrangeForm::layOut(int widest, int total)
{
    int width = 217, height = 243;
    if (widest >= 700)
        width = 720;
    else if (widest + 20 > width)
        width = widest + 20;
    if (total >= 500)
        height = 500;
    else if (total > height)
        height = total;
    const int left = 3 + width + 10;
    for (QPushButton *b : {btnMoveUp, btnMoveDown, btnDelete, btnMerge, btnSave, btnCancel})
        b->move(left, b->y());
    Bevel1->move(3 + width + 17, Bevel1->y());
    // The list must reach at least 5 pixels below the Cancel button: 230 + 25 + 5 - 15 = 245, so
    // the starting height of 243 is always raised. The 15 is the list's own top.
    height = std::max(height, btnCancel->y() + btnCancel->height() + 5 - 15);
    MessagesBox->setGeometry(3, 15, width, height);
    resize(btnMoveUp->x() + btnMoveUp->width() + 10, 15 + height + 5);
}

// One flag per row, in row order, which is also the order of FModel.Items.
std::vector<bool> TRearrangeForm::selection() const
{
    std::vector<bool> selected(static_cast<size_t>(MessagesBox->count()));
    for (int i = 0; i < MessagesBox->count(); ++i)
        selected[static_cast<size_t>(i)] = MessagesBox->item(i)->isSelected();
    return selected;
}

// Rebuilds every row from the model, since clear() drops the selection together with the rows. The
// flags may be fewer than the items; rows beyond them stay unselected.
void TRearrangeForm::showLines(const std::vector<bool> &selected)
{
    MessagesBox->clear();
    for (size_t i = 0; i < FModel.Items.size(); ++i) {
        MessagesBox->addItem(titleText(FModel.Items[i].Line));
        MessagesBox->item(static_cast<int>(i))->setSelected(i < selected.size() && selected[i]);
    }
}

void TRearrangeForm::btnMoveUpClick()
{
    auto selected = selection();
    // Only an empty selection is reported; any other result just leads to the redraw.
    if (FModel.MoveUp(selected) == RearrangeModel::rrNoSelection)
        Dialogs::ShowMessage(QStringLiteral("You must select section(s) first!"), this);
    showLines(selected);
}

void TRearrangeForm::btnMoveDownClick()
{
    auto selected = selection();
    if (FModel.MoveDown(selected) == RearrangeModel::rrNoSelection)
        Dialogs::ShowMessage(QStringLiteral("You must select section(s) first!"), this);
    showLines(selected);
}

void TRearrangeForm::btnDeleteClick()
{
    auto selected = selection();
    // Checked before the question, so the user is never asked to confirm deleting nothing.
    if (std::find(selected.begin(), selected.end(), true) == selected.end()) {
        Dialogs::ShowMessage(QStringLiteral("You must select section(s) first!"), this);
        return;
    }
    if (Dialogs::MessageBox(this, QStringLiteral("Delete Selected Section(s)?"), QStringLiteral("Confirm Delete"), mbYesNo,
                            TMsgDlgType::mtConfirmation, mbNo) != mrYes)
        return;
    FModel.Delete(selected);
    showLines(selected);
}

void TRearrangeForm::btnMergeClick()
{
    auto selected = selection();
    // Two checks surround the question: the number of selected sections before it, and whether one
    // is already a merged section after it. Both must pass before a name is asked for and the
    // model changes.
    if (FModel.CheckMergeCount(selected) != RearrangeModel::rrDone) {
        Dialogs::ShowMessage(QStringLiteral("You must select at least two sections first!"), this);
        return;
    }
    if (Dialogs::MessageBox(this, QStringLiteral("Merge Selected Section(s)?"), QStringLiteral("Confirm Merge"), mbYesNo,
                            TMsgDlgType::mtConfirmation, mbNo) != mrYes)
        return;
    if (FModel.CheckMergeParts(selected) != RearrangeModel::rrDone) {
        Dialogs::ShowMessage(QStringLiteral("One of selected sections is already merged!"), this);
        return;
    }
    // The standard name stands when there is no name dialog to ask with.
    std::string name = MergedSectionName;
    if (NameForm)
        name = NameForm->AskStored(QStringLiteral("New Section Name"), QStringLiteral("Enter New Name for Merged Section"),
                                   MergedSectionName);
    FModel.Merge(selected, name, Colour1, Colour2, Now ? Now() : 0.0);
    showLines(selected);
    // A longer line widens the list, up to 700 pixels.
    const size_t first = static_cast<size_t>(std::find(selected.begin(), selected.end(), true) - selected.begin());
    // With no flag set, the search yields selected.size(), so this bound is what keeps the index
    // inside the items.
    if (first < FModel.Items.size()) {
        Label1->setText(titleText(FModel.Items[first].Line));
        Label1->adjustSize();
        const int w = Label1->width();
        if (w > MessagesBox->width() && w < 700) {
            MessagesBox->resize(w + 20, MessagesBox->height());
            for (QPushButton *b : {btnMoveUp, btnMoveDown, btnDelete, btnMerge, btnSave, btnCancel})
                b->move(MessagesBox->width() + 10, b->y());
            Bevel1->move(MessagesBox->width() + 17, Bevel1->y());
            // Matches the moves above: list w + 20, gap 10, buttons 150, margin 10. For w = 300
            // the list is 320 wide, the buttons start at 330 and the window is 490 wide.
            resize(w + 190, height());
        }
    }
}

// Returns true only once the sections are saved; a write error or backing out of the low-space
// notice returns false.
bool TRearrangeForm::SaveRearrangement()
{
    for (;;) {
        // Asked anew on each pass, because the folder may have been changed after the last
        // low-space notice.
        const std::string folder = WorkingFolder ? WorkingFolder() : std::string();
        std::unique_ptr<IProgress> progress(MakeProgress ? MakeProgress() : nullptr);
        std::string failure;
        const auto outcome = FModel.Ogg ? RearrangeSave::SaveOgg(folder, FModel.Items, progress.get(), &failure)
                                        : RearrangeSave::SavePcm(folder, FModel.Items, progress.get(), &failure);
        // The progress display is destroyed before any message opens, so it doesn't linger behind
        // a modal window.
        progress.reset();
        switch (outcome) {
        case RearrangeSave::roSaved:
            if (Rearranged)
                Rearranged();
            Dialogs::ShowMessage(QString::fromStdString(RearrangeSave::SavedMessage(DocumentPath)), this);
            return true;
        case RearrangeSave::roLowSpace: {
            // Run through the user-interface facade, as every other modal window of the program,
            // so that a script can answer it.
            TRearrangeSaveErrorForm notice(this, failure);
            const int chosen = UserInterface::Current()->RunModal(RearrangeSave::LowSpaceCaption, [&notice] { return notice.exec(); });
            // Any result but the custom-folder one, closing the notice included, gives up the save
            // and keeps the edits in the dialog.
            if (chosen != RearrangeSave::LowSpaceCustomResult)
                return false;
            if (ChooseCustomTempFolder)
                ChooseCustomTempFolder();
            continue; // the check again, in whatever folder is the working folder now
        }
        case RearrangeSave::roWriteError:
        case RearrangeSave::roNoDirectory:
            Dialogs::ShowMessage(QString::fromStdString(RearrangeSave::WriteErrorText(failure)), this);
            return false;
        }
    }
}

void TRearrangeForm::btnSaveClick()
{
    // The dialog closes only after a successful save, so after a failure the user can try again
    // with the same arrangement.
    if (SaveRearrangement())
        done(1);
}

void TRearrangeForm::keyReleaseEvent(QKeyEvent *event)
{
    if (OpenHelpOnKey(event, ProgramFolder))
        return;
    // Catches Ctrl+A when the release reaches the dialog itself; for the list and the buttons the
    // event filter has already taken it.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        MessagesBox->selectAll();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool TRearrangeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            MessagesBox->selectAll();
            return true;
        }
    }
    // A press in the list outside any line clears the selection.
    if (watched == MessagesBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The position is relative to the viewport, which is what itemAt expects. Returning true
        // keeps the press from the list, so it can't start a selection of its own.
        if (!MessagesBox->itemAt(mouse->position().toPoint())) {
            MessagesBox->clearSelection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TRearrangeSaveErrorForm::TRearrangeSaveErrorForm(QWidget *parent, const std::string &reason)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QString::fromLatin1(RearrangeSave::LowSpaceCaption));
    Label1 = new QLabel(QString::fromLatin1(RearrangeSave::LowSpaceText().c_str()), this);
    Label1->setWordWrap(false);
    Label1->move(16, 16);
    Label1->adjustSize();
    // The design size, grown where this system's font needs more room for the ten lines.
    int labelWidth = std::max(325, Label1->width());
    const int labelHeight = std::max(130, Label1->height());
    Label1->resize(labelWidth, labelHeight);
    int top = 16 + labelHeight + 14;
    // The folder and what its disk answered, in the system's words, under the notice's lines.
    ReasonLabel = new QLabel(QString::fromStdString(reason), this);
    ReasonLabel->setWordWrap(false);
    // Hidden explicitly, since a child label would otherwise appear with the dialog even when
    // there is no reason to show.
    ReasonLabel->setVisible(!reason.empty());
    if (!reason.empty()) {
        ReasonLabel->move(16, top);
        ReasonLabel->adjustSize();
        labelWidth = std::max(labelWidth, ReasonLabel->width());
        top += ReasonLabel->height() + 14;
    }
    const int width = labelWidth + 36;
    // 41 is the button height of 25 plus a margin of 16. With the smallest label and no reason,
    // top is 160 and the window is 361 by 201, with the buttons at x = 40 and x = 184.
    setFixedSize(width, top + 41);
    btnSave = new QPushButton(QString::fromLatin1(RearrangeSave::LowSpaceCustomButton), this);
    btnSave->setGeometry(width / 2 - 140, top, 137, 25);
    btnSave->setDefault(true);
    btnBack = new QPushButton(QString::fromLatin1(RearrangeSave::LowSpaceBackButton), this);
    btnBack->setGeometry(width / 2 + 4, top, 137, 25);
    // The buttons end the dialog with their own codes instead of accept and reject, and
    // SaveRearrangement compares the result with them.
    connect(btnSave, &QPushButton::clicked, this, [this] { done(RearrangeSave::LowSpaceCustomResult); });
    connect(btnBack, &QPushButton::clicked, this, [this] { done(RearrangeSave::LowSpaceBackResult); });
}
