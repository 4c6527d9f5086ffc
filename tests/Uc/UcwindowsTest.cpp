/*
 * Checks the Win32-style calls one area at a time: error codes, string table, identifier packing,
 * counted buffers, file operations, process starts, window text, menus and text drawing. Failure
 * shows in a call's return value, and for some calls the cause is then read with GetLastError
 * before another call can replace it. Calls that fill a buffer are tried with too little room as
 * well as enough, because the returned count means different things in the two cases. File and
 * process checks work in a temporary folder and look at what is on disk, not just at the return
 * code.
 */
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"
#include "fakes/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

TEST(UcSystemCalls, ErrorCodesFromErrno)
{
    // Each pair is an errno value and the Win32 code it must become; for example ENOENT, a missing
    // file, becomes 2.
    const std::pair<int, uint32_t> cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EEXIST, 183}, {ENOSPC, 112},
                                              {EXDEV, 17}, {ENAMETOOLONG, 206}};
    for (const auto &[error, code] : cases)
        EXPECT_EQ(Win32ErrorFromErrno(error), code);
    // The exception takes its code from the last error set here, and both the number and its
    // message text end up in what().
    SetLastError(5);
    EXPECT_EQ(GetLastError(), 5u);
    try {
        RaiseLastOSError();
        // Reached only when nothing was thrown; without it a silent return would pass the test.
        FAIL();
    } catch (const EWin32Error &e) {
        EXPECT_EQ(e.ErrorCode, 5u);
        EXPECT_STREQ(e.what(), "Win32 Error.  Code: 5.\nAccess is denied.");
    }
}

TEST(UcSystemCalls, StringTableLookup)
{
    // The variable's address serves as the module handle. Being static, it is not reused by
    // another object after the test, while the registration made here is not undone.
    static const int module = 0;
    Uc_RegisterStringResource(&module, 16, u"\u0416 caption");
    // Without a buffer the call returns the full length without a terminator: one letter, one
    // space and the seven letters of "caption" make 9.
    EXPECT_EQ(Uc_LoadStringW(&module, 16, nullptr, 0), 9);
    // Room for one unit holds just the terminator, so 0 characters are copied. The starting 'x'
    // proves that the terminator was really written.
    WideChar one[1] = {u'x'};
    EXPECT_EQ(Uc_LoadStringW(&module, 16, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    // Five units take four characters and the terminator, so the text is cut to 4.
    WideChar buffer[5];
    EXPECT_EQ(Uc_LoadStringW(&module, 16, buffer, 5), 4);
    EXPECT_EQ(WideString(buffer), u"\u0416 ca");
    EXPECT_EQ(Uc_LoadStringW(&module, 15, buffer, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    const TResStringRec rec = {&module, 16};
    EXPECT_EQ(WideLoadResString(&rec), u"\u0416 caption");
}

TEST(UcSystemCalls, IdentifiersAndBuffers)
{
    // The sublanguage sits above the low ten bits: 1 * 0x400 + 9 = 0x409. The sort id goes above
    // the low sixteen, which gives 0x10409 below.
    EXPECT_EQ(MAKELANGID(9, 1), 0x409);
    EXPECT_EQ(PRIMARYLANGID(0x409), 9);
    EXPECT_EQ(SUBLANGID(0x409), 1);
    EXPECT_EQ(MAKELCID(0x409, 1), 0x10409u);
    EXPECT_EQ(SORTIDFROMLCID(0x00F10409), 0xF1); // the whole high word
    EXPECT_EQ(SORTIDFROMLCID(MAKELCID(0x409, 0xBEEF)), 0xBEEF);
    EXPECT_EQ(LANGIDFROMLCID(0x10409), 0x409);
    // A pointer whose value fits in 16 bits is a number, not an address, and must not be
    // dereferenced.
    EXPECT_TRUE(Uc_Is_IntResource(reinterpret_cast<const void *>(uintptr_t(12))));

    const WideString module = WideGetModuleFileName(nullptr);
    ASSERT_GT(module.size(), 4u);
    WideChar small[4];
    // When the path is cut, the count equals the buffer size and all four units hold path
    // characters. There is no terminator, so the string below is built with an explicit length.
    EXPECT_EQ(Uc_GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(WideString(small, 4), module.substr(0, 4));

    // The size query counts the terminator, the filling call does not. For "/tmp/" that is 6 and
    // then 5, with the closing slash at index 6 - 2 = 4.
    const uint32_t needed = Uc_GetTempPathW(0, nullptr);
    WideString temp(needed, u'\0');
    EXPECT_EQ(Uc_GetTempPathW(needed, temp.data()), needed - 1);
    EXPECT_EQ(temp[needed - 2], u'/');
    EXPECT_EQ(Uc_GetWindowsDirectoryW(small, 4), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    // The size is both input and output: the first call fails but leaves the needed length here,
    // which sizes the buffer for the second.
    uint32_t size = 0;
    EXPECT_FALSE(Uc_GetUserNameW(nullptr, &size));
    WideString user(size, u'\0');
    EXPECT_TRUE(Uc_GetUserNameW(user.data(), &size));
    EXPECT_GT(size, 1u);

    EXPECT_EQ(Uc_CompareStringW(0, NORM_IGNORECASE, u"abc", -1, u"ABC", -1), int(CSTR_EQUAL));
    EXPECT_EQ(Uc_CompareStringW(0, 0, u"abc", -1, u"abcd", -1), int(CSTR_LESS_THAN));
    // A length of 3 stops before the 'd', while -1 means up to the terminator.
    EXPECT_EQ(Uc_CompareStringW(0, 0, u"abcd", 3, u"abc", -1), int(CSTR_EQUAL));
    // A single character travels in the pointer value itself, both in and out; a real pointer, as
    // below, has its text changed in place and therefore needs a writable array.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Uc_CharUpperW(reinterpret_cast<WideChar *>(uintptr_t(u'\u0436')))), 0x416u);
    WideChar text[] = u"\u0436a";
    EXPECT_EQ(WideString(Uc_CharUpperW(text)), u"\u0416A");

    WideChar full[512];
    WideChar *part = nullptr;
    // "." is dropped and "b/.." cancels out, leaving /a/c.txt; the last argument receives a
    // pointer to the final name.
    const uint32_t n = Uc_GetFullPathNameW(u"/a/./b/../c.txt", 512, full, &part);
    EXPECT_EQ(WideString(full, n), u"/a/c.txt");
    EXPECT_EQ(WideString(part), u"c.txt");
}

TEST(UcSystemCalls, ShellFileOperationsAndProcesses)
{
    TempDir dir;
    const WideString base = UTF8Decode(dir.path()) + u"/";
    std::ofstream(UTF8Encode(base + u"\u0416.txt")) << "x";
    WideString from = base + u"\u0416.txt";
    // The list of names ends with two nulls: this one and the one c_str() adds. The strings must
    // outlive the calls, since the structure holds bare pointers to them.
    from += u'\0';
    WideString to = base + u"copy.txt";
    to += u'\0';
    TSHFileOpStructW op;
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    EXPECT_EQ(Uc_SHFileOperationW(&op), 0);
    EXPECT_TRUE(WideFileExists(base + u"copy.txt"));
    op.wFunc = FO_DELETE;
    // The delete is aimed at the copy, so the source file remains for the pattern copy and the
    // file information below.
    op.pFrom = to.c_str();
    EXPECT_EQ(Uc_SHFileOperationW(&op), 0);
    EXPECT_FALSE(WideFileExists(base + u"copy.txt"));
    // The error code is the return value itself here, not the last error.
    EXPECT_EQ(Uc_SHFileOperationW(&op), int(ERROR_FILE_NOT_FOUND));

    // A pattern copies every match (without regard to case) into one folder, made when missing.
    std::ofstream(UTF8Encode(base + u"b.TXT")) << "b";
    std::ofstream(UTF8Encode(base + u"c.wav")) << "c";
    // The null is added as a counted string because one inside a literal would end the literal
    // when it is joined on.
    const WideString pattern = base + u"*.txt" + WideString(1, u'\0');
    const WideString folder = base + u"\u4e2d" + WideString(1, u'\0');
    op.wFunc = FO_COPY;
    op.pFrom = pattern.c_str();
    op.pTo = folder.c_str();
    EXPECT_EQ(Uc_SHFileOperationW(&op), 0);
    EXPECT_TRUE(WideFileExists(base + u"\u4e2d/\u0416.txt"));
    EXPECT_TRUE(WideFileExists(base + u"\u4e2d/b.TXT"));
    EXPECT_FALSE(WideFileExists(base + u"\u4e2d/c.wav"));
    const WideString all = base + u"\u4e2d/*" + WideString(1, u'\0');
    op.wFunc = FO_DELETE;
    op.pFrom = all.c_str();
    EXPECT_EQ(Uc_SHFileOperationW(&op), 0);
    EXPECT_FALSE(WideFileExists(base + u"\u4e2d/b.TXT"));
    // The pattern removes the folder's contents but leaves the folder.
    EXPECT_TRUE(WideDirectoryExists(base + u"\u4e2d"));
    EXPECT_EQ(Uc_SHFileOperationW(&op), int(ERROR_FILE_NOT_FOUND)); // nothing left to match

    TSHFileInfoW info;
    EXPECT_TRUE(Uc_SHGetFileInfoW((base + u"\u0416.txt").c_str(), 0, &info, 0));
    EXPECT_EQ(info.szDisplayName, u"\u0416.txt");
    EXPECT_EQ(info.dwAttributes, FILE_ATTRIBUTE_ARCHIVE);

    TProcessInformation process;
    EXPECT_TRUE(Uc_CreateProcessW(nullptr, u"/bin/true", nullptr, nullptr, &process));
    EXPECT_GT(process.ProcessId, 0);
    // A program that cannot be started is reported by the call itself, not left to the child's
    // exit.
    EXPECT_FALSE(Uc_CreateProcessW(nullptr, u"/nonexistent/program", nullptr, nullptr, &process));
    // The environment block replaces the program's own; the current folder is the one given.
    const WideChar environment[] = u"UC_WORD=\u0416=x\0PATH=/bin:/usr/bin\0";
    // The value keeps its own '=', so an entry is divided at the first one. The relative out.txt
    // lands in the temporary folder because that is the child's current folder.
    EXPECT_TRUE(Uc_CreateProcessW(u"/bin/sh", u"sh -c \"echo $UC_WORD$HOME>out.txt\"", environment, base.c_str(),
                                  &process));
    const std::string expected = "\xD0\x96=x\n"; // HOME is not in the block
    std::string out;
    // The child runs on its own, so its file is polled for up to 500 * 10 ms = 5 s. The size is
    // compared because the file can exist before its text is written.
    for (int i = 0; i < 500 && out.size() < expected.size(); ++i) {
        QThread::msleep(10);
        std::ifstream in(UTF8Encode(base + u"out.txt"), std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(out, expected);
    // Results up to 32 are errors; a started action returns more.
    EXPECT_LE(Uc_ShellExecuteW(nullptr, u"print", u"x", nullptr, nullptr, 1), 32);
}

TEST(UcSystemCalls, WindowTextMenusAndDrawing)
{
    QWidget window;
    EXPECT_TRUE(Uc_SetWindowTextW(&window, u"\u4e2d\u6587 \U0001F600"));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf16(u"\u4e2d\u6587 \U0001F600"));
    // Declared after the window, the label is destroyed first, so its parent does not try to
    // delete it.
    QLabel label(&window);
    EXPECT_TRUE(Uc_SetWindowTextW(&label, u"\u0416"));
    EXPECT_EQ(label.text(), QString::fromUtf16(u"\u0416"));

    QMenu menu;
    menu.addAction(QStringLiteral("last"));
    EXPECT_TRUE(Uc_InsertMenuItemW(&menu, 0, u"\u0416irst"));
    EXPECT_EQ(menu.actions().first()->text(), QString::fromUtf16(u"\u0416irst"));

    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // DT_CALCRECT measures into the rectangle and must draw nothing, or the search for ink at the
    // end would prove nothing.
    QRect measure(0, 0, 0, 0);
    const int lineHeight = Uc_DrawTextW(&painter, u"", -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(lineHeight, 0); // an empty text still measures one line
    EXPECT_EQ(measure.width(), 0);
    QRect withPrefix(0, 0, 0, 0), plain(0, 0, 0, 0);
    // The '&' marks the shortcut letter and takes no width of its own.
    Uc_DrawTextW(&painter, u"&File", -1, &withPrefix, DT_CALCRECT | DT_SINGLELINE);
    Uc_DrawTextW(&painter, u"File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(withPrefix.width(), plain.width());
    QRect box(0, 0, 200, 60);
    painter.setPen(Qt::black);
    EXPECT_GT(Uc_DrawTextW(&painter, u"\u0416\u4e2d", -1, &box, DT_LEFT | DT_SINGLELINE), 0);
    painter.end();
    bool inked = false;
    // One pixel that is not white is enough, as the glyph shapes depend on the installed fonts.
    for (int y = 0; y < 60 && !inked; ++y)
        for (int x = 0; x < 200 && !inked; ++x)
            inked = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inked);
}
