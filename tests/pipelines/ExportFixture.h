#pragma once
// What the export tests share: a document model with a working folder of its own, an output
// folder, the Ogg Vorbis component and scripted dialogs.
#include "conversion/MvOggVorbis.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "pipelines/PcmDocument.h"

#include <QDir>

#include <string>
#include <vector>

struct ExportFixture : ::testing::Test {
    std::string out(const std::string &name) const { return outDir.file(name); }
    // The output folder's files, hidden ones included.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const QString &name : QDir(QString::fromStdString(outDir.path())).entryList(QDir::Files | QDir::Hidden))
            names.push_back(name.toStdString());
        return names;
    }

    // The three titled sine sections of `seconds`, saved as "Physics 3.kiv", section 2 current.
    void OpenPhysicsDocument()
    {
        WritePcmDocument(folder, seconds, Signal::Sine, {"Intro to Optics", "", "Waves"});
        OpenPcmDocument(doc, folder, 3);
        doc.CurrentKIVFile = "/lectures/Physics 3.kiv";
        doc.FMessageNumber = 2;
    }

    TempDir dir, outDir;
    std::string folder = dir.path() + "/";
    const std::vector<double> seconds {0.5, 0.25, 0.1};
    LectureDocument doc;
    TMvOggVorbis ogg;
    ScopedScriptedDialogs ui;
};
