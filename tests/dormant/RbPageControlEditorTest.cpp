// The page control's editor: its verbs, new glyph pages with the form's first free name, moving
// to the next and previous page round the ends, and selections it does not address.
#include <gtest/gtest.h>

#include "dormant/RbPageControl.h"
#include "dormant/RbPageControlEditor.h"
#include "dormant/RbTabSheet.h"

TEST(RbPageControlEditor, VerbsOnAPageControlOrOneOfItsPages)
{
    EXPECT_EQ(TRbPageControlEditor::GetVerb(0), "New (Rb)page");
    EXPECT_EQ(TRbPageControlEditor::GetVerb(1), "Next page");
    EXPECT_EQ(TRbPageControlEditor::GetVerb(2), "Previous page");
    EXPECT_EQ(TRbPageControlEditor::GetVerb(3), "");

    TRbPageTimerChain chain(false);
    QWidget form;
    form.setObjectName("Form1");
    auto *pc = new TRbPageControl(&form, &chain);
    auto *taken = new QWidget(&form);
    taken->setObjectName("RbTabSheet2");
    TRbPageControlEditor editor(&form);
    int modified = 0;
    editor.Modified = [&] { ++modified; };

    QWidget *first = editor.ExecuteVerb(0, pc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "RbTabSheet1");
    EXPECT_NE(dynamic_cast<TRbTabSheet *>(first), nullptr);
    EXPECT_EQ(pc->currentWidget(), first);
    EXPECT_EQ(pc->tabText(0), "RbTabSheet1");
    // A selected page addresses its page control; the name skips one the form already uses.
    QWidget *third = editor.ExecuteVerb(0, first);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->objectName(), "RbTabSheet3");
    EXPECT_EQ(pc->count(), 2);
    EXPECT_EQ(pc->currentWidget(), third);
    EXPECT_EQ(modified, 2);

    pc->setTabVisible(0, false);
    EXPECT_EQ(editor.ExecuteVerb(1, third), first) << "round the end, hidden pages included";
    EXPECT_EQ(pc->currentIndex(), 0);
    EXPECT_EQ(editor.ExecuteVerb(2, pc), third);
    EXPECT_EQ(modified, 4);

    EXPECT_EQ(editor.ExecuteVerb(1, taken), nullptr) << "a selection that is no page control";
    EXPECT_EQ(editor.ExecuteVerb(5, pc), nullptr);
    TRbPageControl single(nullptr, &chain);
    single.addTab(new TRbTabSheet, "only");
    EXPECT_EQ(editor.ExecuteVerb(1, &single), nullptr) << "one page: no other page to go to";
    EXPECT_EQ(modified, 4);
}
