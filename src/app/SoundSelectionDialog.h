#pragma once
// The program's format chooser: a modal "Sound Selection" dialog listing the formats the codec
// drivers offer (already filtered by tag, channels and rate), with the start format preselected.
#include "conversion/codec/FormatChooser.h"

#include <QDialog>

class QListWidget;

class TSoundSelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSoundSelectionDialog(const FormatChooseRequest &request, QWidget *parent = nullptr);
    // The format picked; valid after exec() returned Accepted.
    TACMWaveFormat Chosen() const;

    QListWidget *FormatList = nullptr;

private:
    std::vector<TACMWaveFormat> FFormats;
};

// The chooser the program installs: runs the dialog over the active window.
class DialogFormatChooser : public FormatChooser {
public:
    unsigned Choose(const FormatChooseRequest &request, TACMWaveFormat &chosen) override;
};
