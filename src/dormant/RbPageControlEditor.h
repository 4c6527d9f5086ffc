#pragma once
// The page control's editor for a form being built: three verbs on a selected page control or one
// of its glyph pages: add a new glyph page, go to the next page, go to the previous page.
#include <QString>

#include <functional>

class QObject;
class QWidget;
class TRbPageControl;

class TRbPageControlEditor {
public:
    // The form being built: the owner of new pages, and where their names must be unique.
    explicit TRbPageControlEditor(QWidget *form) : FForm(form) {}

    static constexpr int VerbCount = 3;
    static QString GetVerb(int index);
    // Runs a verb on the selected object; returns the page to select afterwards, or null when the
    // selection is neither a page control nor one of its glyph pages, or nothing changed.
    QWidget *ExecuteVerb(int index, QObject *selected);
    // Told that the form was changed.
    std::function<void()> Modified;

    // The page control a selection addresses (itself, or the control of a selected glyph page).
    static TRbPageControl *Target(QObject *selected);
    // The form's first free name "RbTabSheet<n>".
    QString UniqueName() const;

private:
    QWidget *FForm;
};
