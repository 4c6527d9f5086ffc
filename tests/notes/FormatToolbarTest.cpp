// The notes' formatting toolbar: the states its buttons show for the active field, what each
// control writes (its own attribute only), and the size box taking two typed digits.
#include "controls/LrCombos.h"
#include "controls/LrRichEdit.h"
#include "fakes/TempDir.h"
#include "notes/FormatToolbar.h"
#include "notes/NotesPanel.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

using States = std::array<TButtonStatus, FormatButtonCount>;
// Short names keep the expected tables readable. The positions in those tables are bold, italic,
// underline, left, centre, right.
constexpr TButtonStatus P = bsPressed, OK = bsUnpressedOK, NO = bsUnpressedNO;

// Casts each index to a button, so the TFormatButton values must run from 0 without gaps, in the
// order the expected tables use.
States statesOf(const TFormatToolbarRules &rules)
{
    States s{};
    for (int i = 0; i < FormatButtonCount; ++i)
        s[i] = rules.State(TFormatButton(i));
    return s;
}

// Works on a real panel in a window that is never shown. A test fills a field, calls activate to
// make it current, calls the toolbar's handlers directly, then reads the field, the button states
// and the two records, modified and pictures.
class FormatToolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.Create(&window);
        toolbar = panel.Toolbar;
        // A fixed family list, so that the name box's entries do not depend on the machine.
        toolbar->cmFontName->Families = [] {
            return QStringList{QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
        };
        // Fills the box again from the new source, since Create has already run with the earlier
        // one.
        toolbar->cmFontName->PopulateList();
        // Counts reported writes, so a test can tell an ignored click (count unchanged) from one
        // that wrote the same value again.
        toolbar->OnModified = [this] { ++modified; };
        // The bool is stored as 1 for pressed and 0 for released, and -1 stays where no picture
        // was ever reported.
        toolbar->OnShowPicture = [this](TFormatButton button, bool pressed) { pictures[button] = pressed; };
        toolbar->DefaultCharset = [] { return uint8_t(0); };
        toolbar->DefaultColor = [] { return TColor(0x000080); };
    }
    // Stands in for entering a field. The sync reads the field's format at that moment, so text,
    // font and selection have to be set up before the call.
    void activate(TNotesPanel::TActiveRTF stat)
    {
        panel.FrtfStat = stat;
        toolbar->SyncFormatToolbar();
    }
    // The notes hold runs of text in the given fonts; all of it selected.
    void notesWithRuns(std::initializer_list<std::tuple<const char *, const char *, int, QColor>> runs)
    {
        TLrRichEdit *edit = panel.reNotes;
        edit->clear();
        // This cursor is separate from the edit's own, so inserting through it selects nothing;
        // the selectAll below is what puts the runs under the toolbar's control.
        QTextCursor c(edit->document());
        for (const auto &[text, family, size, colour] : runs) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList{QString::fromLatin1(family)});
            f.setFontPointSize(size);
            f.setForeground(colour);
            c.insertText(QString::fromLatin1(text), f);
        }
        edit->selectAll();
    }
    // A Qt cursor reports the format of the character before it, hence the + 1. Position 0 puts
    // the cursor at 1 and gives the first character; in "alpha beta" position 7 puts it at 8 and
    // gives the "e" of "beta".
    QTextCharFormat formatAt(TLrRichEdit *edit, int position)
    {
        QTextCursor c(edit->document());
        c.setPosition(position + 1);
        return c.charFormat();
    }

    QWidget window;
    // Declared after the window, so it is destroyed first, while the window it was created on
    // still exists.
    TNotesPanel panel;
    TFormatToolbar *toolbar = nullptr;
    int modified = 0;
    // Needs one -1 for each button: an element left out would start at 0, which reads as a
    // reported release.
    std::array<int, FormatButtonCount> pictures{-1, -1, -1, -1, -1, -1};
};

} // namespace

// Tests the rules without any widget. Bold and italic stay on while the target and alignment vary.
// The header row passes Center and still expects three unusable alignment buttons; Justified has
// no button of its own, so none is pressed.
TEST(FormatToolbarRules, StatesForEachKindOfField)
{
    TFormatToolbarRules rules;
    TFieldFormat boldItalic{"Arial", 12, TFontStyles(fsBold | fsItalic), TFormatAlignment::Left};
    const struct {
        TFormatTarget target;
        TFormatAlignment alignment;
        States states;
    } cases[] = {
        {TFormatTarget::None, TFormatAlignment::Left, {NO, NO, NO, NO, NO, NO}},
        {TFormatTarget::HeaderField, TFormatAlignment::Center, {P, P, OK, NO, NO, NO}},
        {TFormatTarget::RichText, TFormatAlignment::Left, {P, P, OK, P, OK, OK}},
        {TFormatTarget::RichText, TFormatAlignment::Center, {P, P, OK, OK, P, OK}},
        {TFormatTarget::RichText, TFormatAlignment::Right, {P, P, OK, OK, OK, P}},
        {TFormatTarget::RichText, TFormatAlignment::Justified, {P, P, OK, OK, OK, OK}},
    };
    // One rules object serves all the rows, so each Show must replace the states of the row
    // before. The Center row, for one, needs the left button released again.
    for (const auto &c : cases) {
        boldItalic.Alignment = c.alignment;
        rules.Show(c.target, boldItalic);
        EXPECT_EQ(statesOf(rules), c.states) << int(c.target) << " " << int(c.alignment);
    }
}

TEST(FormatToolbarRules, ClicksAndChoicesGiveOneAttributeEach)
{
    TFormatToolbarRules rules;
    // No field: nothing is usable.
    for (int b = 0; b < FormatButtonCount; ++b)
        EXPECT_FALSE(rules.Click(TFormatButton(b)));
    EXPECT_FALSE(rules.ChooseFontName("Arial"));
    EXPECT_FALSE(rules.ChooseSize("12"));

    // Starts with bold on, so the first bold click must switch it off, and with Justified, so no
    // alignment button is pressed yet.
    rules.Show(TFormatTarget::RichText, {"Arial", 9, fsBold, TFormatAlignment::Justified});
    auto bold = rules.Click(fbBold);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->Style, fsBold);
    EXPECT_FALSE(bold->StyleOn);
    EXPECT_FALSE(bold->Alignment || bold->FontName || bold->Size);
    EXPECT_EQ(rules.State(fbBold), OK);
    // There was no Show since the last click, so the rules must have recorded the release
    // themselves to answer "on" now. This also leaves bold pressed for the tables below.
    EXPECT_TRUE(rules.Click(fbBold)->StyleOn);
    // The pressed alignment button stays pressed and applies again.
    for (int twice = 0; twice < 2; ++twice) {
        const auto right = rules.Click(fbRight);
        ASSERT_TRUE(right);
        EXPECT_EQ(right->Alignment, TFormatAlignment::Right);
        // Style 0 means the change carries no style, so applying an alignment leaves bold alone
        // even though its button is pressed.
        EXPECT_EQ(right->Style, 0);
        EXPECT_EQ(statesOf(rules), (States{P, OK, OK, OK, OK, P}));
    }
    EXPECT_EQ(rules.ChooseFontName("DejaVu Sans")->FontName, "DejaVu Sans");
    EXPECT_FALSE(rules.ChooseFontName(""));
    // Only the list's entries are sizes.
    for (const char *text : {"13", "012", "12pt", "", "100", "-8"})
        EXPECT_FALSE(rules.ChooseSize(text)) << text;
    // The counterpart of the refusals above: the text of every listed size is accepted. "012" was
    // refused although its value is 12, so it is the entry's exact text that counts.
    for (int size : TFormatToolbarRules::FontSizes())
        EXPECT_EQ(rules.ChooseSize(std::to_string(size))->Size, size);

    // A header field: the alignment buttons ignore clicks.
    rules.Show(TFormatTarget::HeaderField, {"Arial", 9, 0, TFormatAlignment::Left});
    EXPECT_FALSE(rules.Click(fbLeft));
    EXPECT_FALSE(rules.Click(fbCenter));
    EXPECT_TRUE(rules.Click(fbUnderline));
}

// At start-up, before any field is entered, the name box names the default font (or the family
// drawn in its place) instead of standing blank.
TEST(FormatToolbarAtStart, TheNameBoxNamesTheDefaultFontBeforeAnyFieldIsEntered)
{
    // Does without the fixture, whose SetUp replaces the family list. The box here offers the
    // machine's own fonts, which is why two names are accepted below.
    QWidget window;
    TNotesPanel panel;
    panel.Create(&window);
    const QString shown = panel.Toolbar->cmFontName->currentText();
    EXPECT_TRUE(shown == QStringLiteral("Arial") || shown == QFontInfo(QFont(QStringLiteral("Arial"))).family())
        << shown.toStdString();
}

TEST_F(FormatToolbar, WithNoFieldEnteredTheNameBoxShowsArialAndEveryClickIsIgnored)
{
    // The text is selected on purpose: a click that wrongly reached the notes would then change a
    // format that the checks below read.
    panel.reNotes->setPlainText(QStringLiteral("words"));
    panel.reNotes->selectAll();
    activate(TNotesPanel::arNon);
    EXPECT_EQ(toolbar->cmFontName->currentText(), "Arial");
    EXPECT_EQ(toolbar->cmFontSize->currentIndex(), -1);
    EXPECT_TRUE(toolbar->cmFontSize->currentText().isEmpty());
    EXPECT_EQ(statesOf(toolbar->Rules), (States{NO, NO, NO, NO, NO, NO}));
    // The buttons keep the pictures at rest the skin gave them.
    EXPECT_EQ(pictures, (std::array<int, FormatButtonCount>{-1, -1, -1, -1, -1, -1}));
    toolbar->boldButtonClick();
    toolbar->centerButtonClick();
    toolbar->cmFontSize->setEditText(QStringLiteral("24"));
    toolbar->cmFontSizeChange();
    EXPECT_EQ(modified, 0);
    EXPECT_FALSE(panel.reNotes->SelAttributes.GetStyle() & fsBold);
    EXPECT_EQ(panel.reNotes->Paragraph.GetAlignment(), paLeftJustify);
    EXPECT_TRUE(toolbar->cmFontSize->currentText().isEmpty()); // shown empty again
}

TEST_F(FormatToolbar, ThePressedAlignmentStaysPressedAndJustifiedTextKeepsItsAlignment)
{
    panel.reNotes->setPlainText(QStringLiteral("first line\nsecond line"));
    panel.reNotes->selectAll();
    activate(TNotesPanel::arNotes);
    EXPECT_EQ(statesOf(toolbar->Rules), (States{OK, OK, OK, P, OK, OK}));
    // The second pass clicks centre on text already centred. It must stay centred, not fall back
    // to left, and it counts as a write, so modified ends at 2.
    for (int twice = 0; twice < 2; ++twice) {
        toolbar->centerButtonClick();
        EXPECT_EQ(panel.reNotes->Paragraph.GetAlignment(), paCenter);
        // Reads the states back from the text, so the check covers what was written and not just
        // what the rules remember of the click.
        toolbar->SyncFormatToolbar();
        EXPECT_EQ(statesOf(toolbar->Rules), (States{OK, OK, OK, OK, P, OK}));
    }
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(pictures[fbCenter], 1);
    EXPECT_EQ(pictures[fbLeft], 0);

    // Fully justified: no alignment pressed; bold keeps the paragraph justified.
    panel.reNotes->Paragraph.SetAlignment(paJustify);
    // SetAlignment goes past the toolbar, so the buttons show the change only after a sync.
    toolbar->SyncFormatToolbar();
    EXPECT_EQ(statesOf(toolbar->Rules), (States{OK, OK, OK, OK, OK, OK}));
    toolbar->boldButtonClick();
    EXPECT_TRUE(panel.reNotes->SelAttributes.GetStyle() & fsBold);
    EXPECT_EQ(panel.reNotes->Paragraph.GetAlignment(), paJustify);
    toolbar->SyncFormatToolbar();
    EXPECT_EQ(statesOf(toolbar->Rules), (States{P, OK, OK, OK, OK, OK}));
    // An alignment button sets it.
    toolbar->leftButtonClick();
    EXPECT_EQ(panel.reNotes->Paragraph.GetAlignment(), paLeftJustify);
}

TEST_F(FormatToolbar, AHeaderFieldChangesAsAWholeAndItsAlignmentButtonsAreUnusable)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(13); // not one of the list's sizes
    font.setItalic(true);
    panel.edSubject->setFont(font);
    panel.edSubject->setText(QStringLiteral("Optics"));
    // Selects only "Op", to show that the selection does not limit the change: a line edit has one
    // font for all its text.
    panel.edSubject->setSelection(0, 2);
    activate(TNotesPanel::arSubject);
    EXPECT_EQ(toolbar->cmFontName->currentText(), "DejaVu Serif");
    EXPECT_EQ(toolbar->cmFontSize->currentIndex(), -1);
    // A size outside the list is shown as text with no entry selected, hence index -1 beside "13".
    EXPECT_EQ(toolbar->cmFontSize->currentText(), "13");
    EXPECT_EQ(statesOf(toolbar->Rules), (States{OK, P, OK, NO, NO, NO}));

    toolbar->centerButtonClick();
    EXPECT_EQ(modified, 0);
    toolbar->boldButtonClick();
    EXPECT_TRUE(panel.edSubject->font().bold()); // the whole field
    EXPECT_TRUE(panel.edSubject->font().italic());
    EXPECT_EQ(panel.edSubject->font().pointSize(), 13);
    // A typed size that is no entry is not applied; an entry is.
    toolbar->cmFontSize->setEditText(QStringLiteral("15"));
    toolbar->cmFontSizeChange();
    EXPECT_EQ(panel.edSubject->font().pointSize(), 13);
    // In Qt setCurrentIndex does not emit activated, which is sent for a user's choice, so the
    // next line emits it by hand.
    toolbar->cmFontSize->setCurrentIndex(TFormatToolbarRules::SizeIndex(20));
    emit toolbar->cmFontSize->activated(toolbar->cmFontSize->currentIndex());
    EXPECT_EQ(panel.edSubject->font().pointSize(), 20);
    EXPECT_EQ(panel.edSubject->font().family(), "DejaVu Serif");
    // The two writes are bold and size 20; the centre click and the typed 15 must not count.
    EXPECT_EQ(modified, 2);

    // Ctrl+B typed into a header field changes nothing.
    toolbar->StyleShortCut(panel.edSubject, fbBold);
    // Bold is already on, so a shortcut that toggled it would show up here as bold switched off.
    EXPECT_TRUE(panel.edSubject->font().bold());
    EXPECT_EQ(modified, 2);
}

TEST_F(FormatToolbar, BoldOverTwoFontsAndSizesKeepsThemAndTheirColoursThroughTheRtfFile)
{
    notesWithRuns({{"alpha ", "DejaVu Serif", 10, QColor(200, 0, 0)}, {"beta", "DejaVu Sans", 20, QColor(0, 0, 200)}});
    panel.reNotes->Paragraph.SetAlignment(paJustify);
    activate(TNotesPanel::arNotes);
    EXPECT_EQ(toolbar->Rules.State(fbBold), OK);
    toolbar->boldButtonClick();
    toolbar->underlineButtonClick();
    EXPECT_EQ(modified, 2);

    TempDir dir;
    const std::string file = dir.file("notes.rtf");
    panel.reNotes->Lines.SaveToFile(file);
    // A fresh edit, so every format checked below has come from the file and none from the edit
    // that wrote it.
    TLrRichEdit reopened;
    reopened.Lines.LoadFromFile(file);
    ASSERT_EQ(reopened.toPlainText(), "alpha beta");
    const struct {
        int at;
        const char *family;
        int size;
        QColor colour;
    } runs[] = {{0, "DejaVu Serif", 10, QColor(200, 0, 0)}, {7, "DejaVu Sans", 20, QColor(0, 0, 200)}};
    for (const auto &r : runs) {
        const QTextCharFormat f = formatAt(&reopened, r.at);
        EXPECT_GT(f.fontWeight(), QFont::Medium) << r.at;
        EXPECT_TRUE(f.fontUnderline()) << r.at;
        // Italic was never clicked, so its absence shows that bold and underline brought no other
        // style along.
        EXPECT_FALSE(f.fontItalic()) << r.at;
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), r.family) << r.at;
        EXPECT_EQ(f.fontPointSize(), r.size) << r.at;
        EXPECT_EQ(f.foreground().color(), r.colour) << r.at;
    }
    QTextCursor c(reopened.document());
    EXPECT_EQ(int(c.blockFormat().alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignJustify));
}

TEST_F(FormatToolbar, TwoDigitsCanBeTypedInTheSizeBoxAndEnterAppliesThem)
{
    notesWithRuns({{"alpha ", "DejaVu Serif", 10, Qt::black}, {"beta", "DejaVu Sans", 20, Qt::black}});
    activate(TNotesPanel::arNotes);
    QComboBox *box = toolbar->cmFontSize;
    // Selects the shown text so that the first digit replaces it; otherwise the keys could add to
    // a size already there.
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_1);
    // "1" is only half of the size, so nothing may be written yet and the text keeps its 10
    // points.
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(formatAt(panel.reNotes, 0).fontPointSize(), 10);
    QTest::keyClick(box->lineEdit(), Qt::Key_2);
    EXPECT_EQ(box->currentText(), "12");
    EXPECT_EQ(modified, 0);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // Enter may report more than once, so only a minimum is checked; the sizes below are the real
    // result.
    EXPECT_GE(modified, 1);
    EXPECT_EQ(formatAt(panel.reNotes, 0).fontPointSize(), 12);
    EXPECT_EQ(formatAt(panel.reNotes, 7).fontPointSize(), 12);
    // The families stay.
    EXPECT_EQ(formatAt(panel.reNotes, 0).fontFamilies().toStringList().value(0), "DejaVu Serif");
    EXPECT_EQ(formatAt(panel.reNotes, 7).fontFamilies().toStringList().value(0), "DejaVu Sans");

    // Choosing a family empties the size box and writes only the family.
    const int sans = toolbar->cmFontName->findText(QStringLiteral("DejaVu Sans"));
    toolbar->cmFontName->setCurrentIndex(sans);
    emit toolbar->cmFontName->activated(sans);
    EXPECT_EQ(formatAt(panel.reNotes, 0).fontFamilies().toStringList().value(0), "DejaVu Sans");
    EXPECT_EQ(formatAt(panel.reNotes, 0).fontPointSize(), 12);
    // An editable Qt combo box can add typed text as a new entry on Enter; the fixed count would
    // reveal that.
    EXPECT_EQ(box->count(), 16);
    EXPECT_EQ(box->currentIndex(), -1);
}

TEST_F(FormatToolbar, TheNameBoxShowsTheFamilyTheTextIsDrawnInWhenTheNamedOneIsNotInstalled)
{
    // Uses the machine's real families in place of the fixture's list, so the box can name the
    // font that is really drawn. Where Arial is installed, that is Arial itself.
    toolbar->cmFontName->Families = [] { return QFontDatabase::families(); };
    toolbar->cmFontName->PopulateList();
    const QString drawn = QFontInfo(QFont(QStringLiteral("Arial"))).family();
    // With an empty name, the comparisons below would also pass for a blank box.
    ASSERT_FALSE(drawn.isEmpty());
    activate(TNotesPanel::arNon);
    EXPECT_EQ(toolbar->cmFontName->currentText().toLower(), drawn.toLower());
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    panel.edClass->setFont(arial);
    activate(TNotesPanel::arClass);
    EXPECT_EQ(toolbar->cmFontName->currentText().toLower(), drawn.toLower());
    panel.reNotes->DefAttributes.SetName(QStringLiteral("Arial"));
    panel.reNotes->setPlainText(QStringLiteral("words"));
    activate(TNotesPanel::arNotes);
    EXPECT_EQ(toolbar->cmFontName->currentText().toLower(), drawn.toLower());
    // Showing it writes nothing: the field keeps the name it was given.
    EXPECT_EQ(panel.reNotes->SelAttributes.GetName(), "Arial");
    EXPECT_EQ(modified, 0);
}

TEST_F(FormatToolbar, AFormatWrittenIntoAHeaderFieldGivesItTheNotesColour)
{
    panel.edProfessor->setText(QStringLiteral("Dr. Lee"));
    QPalette palette = panel.edProfessor->palette();
    // A colour unlike the toolbar's default, so the last check cannot pass unless the underline
    // click wrote the colour as well.
    palette.setColor(QPalette::Text, Qt::darkGreen);
    panel.edProfessor->setPalette(palette);
    activate(TNotesPanel::arProfessor);
    toolbar->underlineButtonClick();
    EXPECT_TRUE(panel.edProfessor->font().underline());
    EXPECT_EQ(panel.edProfessor->palette().color(QPalette::Text), ColorToQColor(TColor(0x000080)));
}
