/*
 * Implements the three verbs a form designer can run on a selected page control or glyph page.
 * ExecuteVerb resolves the selection through Target, then either adds a page named by UniqueName
 * or moves the current index. Modified is called only when a page was added or the current page
 * moved.
 */
#include "RbPageControlEditor.h"

#include "RbPageControl.h"
#include "RbTabSheet.h"

#include <memory>

QString TRbPageControlEditor::GetVerb(int index)
{
    switch (index) {
    case 0: return QStringLiteral("New (Rb)page");
    case 1: return QStringLiteral("Next page");
    case 2: return QStringLiteral("Previous page");
    default: return {};
    }
}

TRbPageControl *TRbPageControlEditor::Target(QObject *selected)
{
    if (auto *pc = dynamic_cast<TRbPageControl *>(selected))
        return pc;
    if (auto *sheet = dynamic_cast<TRbTabSheet *>(selected))
        return sheet->PageControl();
    return nullptr;
}

QString TRbPageControlEditor::UniqueName() const
{
    // The class name without its leading T, numbered from 1.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("RbTabSheet%1").arg(n);
        // findChild searches descendants only, so the form's own name is compared separately.
        // Without a form the first name, RbTabSheet1, is taken.
        if (FForm == nullptr || (FForm->objectName() != name && FForm->findChild<QObject *>(name) == nullptr))
            return name;
    }
}

QWidget *TRbPageControlEditor::ExecuteVerb(int index, QObject *selected)
{
    TRbPageControl *pc = Target(selected);
    if (pc == nullptr || index < 0 || index >= VerbCount)
        return nullptr;
    QWidget *page = nullptr;
    if (index == 0) {
        auto sheet = std::make_unique<TRbTabSheet>();
        const QString name = UniqueName();
        sheet->setObjectName(name);
        pc->addTab(sheet.get(), name);
        page = sheet.release(); // the page control owns it now
        pc->setCurrentWidget(page);
    } else {
        // The next or previous page after the active one, round the end, hidden tabs included.
        const int n = pc->count();
        if (n == 0)
            return nullptr;
        const int cur = pc->currentIndex();
        // With three pages, next from 2 gives 0 and previous from 0 gives 2. With no current page
        // (-1), next gives 0 and previous gives the last.
        const int next = index == 1 ? (cur + 1) % n : cur <= 0 ? n - 1 : cur - 1;
        // A single page leads back to itself, which is no change to the form.
        if (next == cur)
            return nullptr;
        pc->setCurrentIndex(next);
        page = pc->currentWidget();
    }
    if (Modified)
        Modified();
    return page;
}
