/*
 * Turns a skin definition tree into the bytes of a skin file and back; both directions must keep
 * the same field order. A save builds header and tree, appends the windows' blocks, which set the
 * windows' address fields, then writes the tree again over its first copy so that the records
 * carry those addresses. A load reads the tree first and then follows its addresses to the blocks,
 * which go to the windows' layers and picture containers. Addresses count from the start of the
 * file, so they hold for one particular file, which the tree remembers in BlockFileName.
 */
#include "MvSkinFile.h"

#include "LeBytes.h"
#include "MvBackgroundLayer.h"
#include "MvPicContainer.h"
#include "MvSkinStruct.h"

#include "Components/Uc/UcSystem.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

// 16 characters of text and 16 spaces fill the 32 header bytes; the 33rd element is the string's
// terminator and is neither written nor compared.
const char MvSkinFileHeader[33] = "MV Skin File 1.0                ";

namespace {

constexpr int HeaderSize = 32;
// Zero bytes closing a window, control, property or event record. Readers skip them without
// looking at their content.
constexpr int Reserved = 16;

// First byte of each record. The readers compare it with the kind they expect at that place, so a
// reader that has lost its position stops there.
enum RecordType : uint8_t { rtWindow = 1, rtControl = 2, rtProperty = 3, rtEvent = 4 };

// ---- text: the file holds 8-bit text in the ANSI code page, the tree holds UTF-8

bool ascii(const std::string &s)
{
    // The cast matters where char is signed: byte 0xE9 would be -23 there, compare below 0x80 and
    // pass for ASCII.
    for (char c : s)
        if (uint8_t(c) >= 0x80)
            return false;
    return true;
}

// A text the code page cannot hold is refused before anything is written, rather than stored
// with question marks that no longer match the window or control it names.
std::string fileText(const std::string &utf8)
{
    if (ascii(utf8))
        return utf8;
    const std::string ansi = WideStringToStringEx(UTF8Decode(utf8), CP_ACP);
    // The round trip reveals a lossy conversion: a character replaced on the way to the code page
    // does not come back as the same UTF-8 bytes.
    if (UTF8Encode(StringToWideStringEx(ansi, CP_ACP)) != utf8)
        throw EMvFormatError("The text \"" + utf8 + "\" cannot be stored in the skin file's code page.");
    return ansi;
}

std::string memoryText(const std::string &ansi)
{
    // ASCII bytes are the same in UTF-8, so such text needs no conversion.
    return ascii(ansi) ? ansi : UTF8Encode(StringToWideStringEx(ansi, CP_ACP));
}

void putText(LeWriter &out, const std::string &utf8)
{
    out.Str8(fileText(utf8));
}

std::string getText(LeReader &in)
{
    return memoryText(in.Str8());
}

// ---- writing

void writeIndexes(LeWriter &out, const TMvPicIndexList &list)
{
    out.U16(list.PicIndexCount);
    for (int i = 0; i < list.PicIndexCount; ++i)
        out.U16(list.PicIndexes[size_t(i)]);
}

void writeProperties(LeWriter &out, TMvSkinControl &node)
{
    for (int i = 0; i < node.PropertyCount; ++i) {
        TMvSkinProperty &p = node.PropertySlot(i);
        // Taken before the type byte, so the position is that of the record's first byte, as
        // readProperty also notes it.
        p.FilePos = int32_t(out.Position());
        out.U8(rtProperty);
        putText(out, p.PropertyName);
        putText(out, p.PropertyType);
        putText(out, p.PropertyValue);
        out.Zeros(Reserved);
    }
}

void writeEvents(LeWriter &out, TMvSkinControl &node)
{
    for (int i = 0; i < node.EventCount; ++i) {
        TMvSkinEvent &e = node.EventSlot(i);
        e.FilePos = int32_t(out.Position());
        out.U8(rtEvent);
        putText(out, e.EventName);
        out.I32(e.EventTag1);
        out.I32(e.EventTag2);
        writeIndexes(out, e);
        out.Zeros(Reserved);
    }
}

// Runs twice per save with blocks, before and after the blocks are placed. It must write the same
// number of bytes both times, so a field whose length depends on an address would break BuildFile.
void writeStructure(LeWriter &out, TMvSkinStruct &tree)
{
    out.I32(tree.AppTag);
    putText(out, tree.AppName);
    out.U16(tree.WindowCount);
    for (int w = 0; w < tree.WindowCount; ++w) {
        TMvSkinWindow &win = tree.WindowSlot(w);
        win.FilePos = int32_t(out.Position());
        out.U8(rtWindow);
        putText(out, win.WindowName);
        putText(out, win.ControlClass);
        out.U16(win.PropertyCount);
        out.U16(win.EventCount);
        out.U16(win.ControlCount);
        // On the first pass these pairs still hold the values from before the save; the second
        // pass puts the new ones in the same places. The strip pair stands before the index list
        // and the other three after it, and readStructure depends on that order.
        out.I32(win.PicDataAddr);
        out.I32(win.PicDataSize);
        writeIndexes(out, win);
        out.I32(win.BmpDataAddr);
        out.I32(win.BmpDataSize);
        out.I32(win.MskDataAddr);
        out.I32(win.MskDataSize);
        out.I32(win.AlphaDataAddr);
        out.I32(win.AlphaDataSize);
        out.Zeros(Reserved);
        // Items carry no reference to their owner. They belong to it by following its record in
        // the counts written there: own properties, own events, then the controls, each with its
        // own lists.
        writeProperties(out, win);
        writeEvents(out, win);
        for (int c = 0; c < win.ControlCount; ++c) {
            TMvSkinControl &ctl = win.ControlSlot(c);
            ctl.FilePos = int32_t(out.Position());
            out.U8(rtControl);
            putText(out, ctl.ControlName);
            putText(out, ctl.ControlClass);
            out.U16(ctl.PropertyCount);
            out.U16(ctl.EventCount);
            writeIndexes(out, ctl);
            out.Zeros(Reserved);
            writeProperties(out, ctl);
            writeEvents(out, ctl);
        }
    }
}

// The address and size fields of a window for a tag.
struct BlockField {
    // Pointers into the window itself, so a BlockField must not outlive the window or a move of
    // it.
    int32_t *addr;
    int32_t *size;
};

BlockField fieldFor(TMvSkinWindow &win, uint32_t tag)
{
    switch (tag) {
    case MvTagBitmap: return {&win.BmpDataAddr, &win.BmpDataSize};
    case MvTagMask: return {&win.MskDataAddr, &win.MskDataSize};
    case MvTagAlpha: return {&win.AlphaDataAddr, &win.AlphaDataSize};
    // Any tag other than the three layer tags ends up at the strip's fields.
    default: return {&win.PicDataAddr, &win.PicDataSize};
    }
}

// Writes tag, end position and payload, then records where the block lies. With addr 1000 and 50
// payload bytes, the tag takes 1000 to 1003, the end field 1004 to 1007 and the payload 1008 to
// 1057; the end field becomes 1058 and the size 58, so the size counts the 8 leading bytes.
template <class Payload> void writeBlock(LeWriter &out, TMvSkinWindow &win, uint32_t tag, Payload payload)
{
    const int64_t addr = out.Position();
    out.U32(tag);
    const int64_t endAt = out.Position();
    // Holds the place until the payload's length is known. A block left with -1 would fail the end
    // >= start test in blockBounds.
    out.I32(-1);
    payload(out);
    const int64_t end = out.Position();
    // Positions are stored in 32 bits. As addr lies before end, this one test covers the end, the
    // address and the size.
    if (end > INT32_MAX)
        throw EMvFormatError("The skin file would be larger than 2 GiB.");
    out.PatchI32(endAt, int32_t(end));
    const BlockField f = fieldFor(win, tag);
    *f.addr = int32_t(addr);
    *f.size = int32_t(end - addr);
}

// The payload bounds of a window's block in a file: from after the tag and end position to the end
// position, which must lie within the file. False for anything else.
bool blockBounds(const QByteArray &bytes, int64_t addr, uint32_t expectedTag, int64_t &start, int64_t &end)
{
    // Also refuses -1, the mark for no block. The sum is made in 64 bits, so an address near
    // INT32_MAX cannot wrap around.
    if (addr < 0 || addr + 8 > bytes.size())
        return false;
    LeReader in(bytes, addr);
    const uint32_t tag = in.U32();
    if (tag != expectedTag)
        return false;
    end = in.I32();
    start = addr + 8;
    // An empty payload (end equal to start) is accepted. The size field of the window record plays
    // no part here; the block's own end position decides.
    return end >= start && end <= bytes.size();
}

// Copies a window's block from the old file into the new one, or clears its fields.
void carryBlock(LeWriter &out, TMvSkinWindow &win, uint32_t tag, const QByteArray &oldFile)
{
    const BlockField f = fieldFor(win, tag);
    int64_t start = 0, end = 0;
    // The window's address still refers to the old file here; writeBlock replaces it with the new
    // one. An empty old file fails blockBounds, so passing one is the way to clear the fields.
    if (*f.addr >= 0 && blockBounds(oldFile, *f.addr, tag, start, end)) {
        // Just the payload is copied, undecoded. The 8 bytes before it hold an absolute end
        // position, which is wrong at a new place, so writeBlock makes them anew.
        const QByteArray payload = oldFile.mid(start, end - start);
        writeBlock(out, win, tag, [&](LeWriter &o) { o.Bytes(payload); });
    } else {
        *f.addr = -1;
        *f.size = 0;
    }
}

// ---- reading

void readIndexes(LeReader &in, TMvPicIndexList &, const std::function<void(uint16_t)> &add)
{
    const uint16_t k = in.U16();
    // Asks for the whole list at once, before the loop: a count of 300 needs 600 bytes.
    in.Need(int64_t(k) * 2);
    for (int i = 0; i < k; ++i) {
        const uint16_t v = in.U16();
        // Values beyond the limit are still read, so that the reader ends up at the next field,
        // but they are dropped.
        if (i < MvMaxPicIndexes)
            add(v);
    }
}

bool readProperty(LeReader &in, TMvSkinControl &node)
{
    const int64_t at = in.Position();
    if (in.U8() != rtProperty)
        return false;
    const std::string name = getText(in);
    const std::string type = getText(in);
    const std::string value = getText(in);
    in.Skip(Reserved);
    // The record has been read to its end by now. A negative index means the tree refused the
    // property, which ends the reading of the structure.
    const int32_t index = node.AddProperty(name, type, value);
    if (index < 0)
        return false;
    node.PropertySlot(index).FilePos = int32_t(at);
    return true;
}

bool readEvent(LeReader &in, TMvSkinControl &node)
{
    const int64_t at = in.Position();
    if (in.U8() != rtEvent)
        return false;
    const std::string name = getText(in);
    const int32_t tag1 = in.I32();
    const int32_t tag2 = in.I32();
    const int32_t index = node.AddEvent(name);
    // The event must exist before its index list is read, because the values are added to it one
    // by one. When it was refused, the list is read without being kept and the function then
    // returns false.
    TMvSkinEvent *e = index < 0 ? nullptr : &node.EventSlot(index);
    TMvPicIndexList dummy;
    readIndexes(in, dummy, [&](uint16_t v) {
        if (e)
            e->AddPicIndex(v);
    });
    in.Skip(Reserved);
    if (!e)
        return false;
    e->FilePos = int32_t(at);
    e->EventTag1 = tag1;
    e->EventTag2 = tag2;
    return true;
}

// Properties come before events, as written. The first failure stops the reading, and the items
// added up to then stay in the tree.
bool readLists(LeReader &in, TMvSkinControl &node, int properties, int events)
{
    for (int i = 0; i < properties; ++i)
        if (!readProperty(in, node))
            return false;
    for (int i = 0; i < events; ++i)
        if (!readEvent(in, node))
            return false;
    return true;
}

bool readStructure(LeReader &in, TMvSkinStruct &tree, const std::string &expected)
{
    // The old windows go before anything is checked, so a wrong application name leaves a tree
    // without windows.
    tree.ClearWindows();
    tree.AppTag = in.I32();
    const std::string name = getText(in);
    // Without an expected name the file's name is adopted; with one, the names are compared and
    // AppName stays as it was.
    if (expected.empty())
        tree.AppName = name;
    else if (name != expected)
        return false;
    const uint16_t windows = in.U16();
    for (int w = 0; w < windows; ++w) {
        const int64_t at = in.Position();
        if (in.U8() != rtWindow)
            return false;
        const std::string wname = getText(in);
        const std::string wclass = getText(in);
        // The three counts are read in the order of their declaration, which is the order in the
        // file; reordering the names would swap the counts.
        const uint16_t props = in.U16(), events = in.U16(), controls = in.U16();
        const int32_t picAddr = in.I32(), picSize = in.I32();
        // The window does not exist until its fixed fields have been read, so its indexes wait
        // here. A record that breaks off within those fields thus adds no half-filled window.
        std::vector<uint16_t> indexes;
        TMvPicIndexList dummy;
        readIndexes(in, dummy, [&](uint16_t v) { indexes.push_back(v); });
        // Address and size of bitmap, mask and alpha, in that order.
        int32_t pairs[6];
        for (int32_t &p : pairs)
            p = in.I32();
        in.Skip(Reserved);
        const int32_t index = tree.AddWindow(wname, wclass);
        if (index < 0)
            return false;
        TMvSkinWindow &win = tree.WindowSlot(index);
        win.FilePos = int32_t(at);
        win.PicDataAddr = picAddr;
        win.PicDataSize = picSize;
        win.BmpDataAddr = pairs[0];
        win.BmpDataSize = pairs[1];
        win.MskDataAddr = pairs[2];
        win.MskDataSize = pairs[3];
        win.AlphaDataAddr = pairs[4];
        win.AlphaDataSize = pairs[5];
        for (uint16_t v : indexes)
            win.AddPicIndex(v);
        if (!readLists(in, win, props, events))
            return false;
        for (int c = 0; c < controls; ++c) {
            const int64_t cat = in.Position();
            if (in.U8() != rtControl)
                return false;
            const std::string cname = getText(in);
            const std::string cclass = getText(in);
            const uint16_t cprops = in.U16(), cevents = in.U16();
            // Unlike a window, a control is added before its index list is read, so the values go
            // straight into it.
            const int32_t ci = win.AddControl(cname, cclass);
            TMvSkinControl *ctl = ci < 0 ? nullptr : &win.ControlSlot(ci);
            readIndexes(in, dummy, [&](uint16_t v) {
                if (ctl)
                    ctl->AddPicIndex(v);
            });
            in.Skip(Reserved);
            if (!ctl)
                return false;
            ctl->FilePos = int32_t(cat);
            if (!readLists(in, *ctl, cprops, cevents))
                return false;
        }
    }
    // Bytes after the last record are not looked at: in a file with blocks, that is where they
    // begin.
    return true;
}

bool headerRight(const QByteArray &bytes)
{
    // The length is tested first, so that the comparison does not run past the end of a short
    // file.
    return bytes.size() >= HeaderSize && std::memcmp(bytes.constData(), MvSkinFileHeader, HeaderSize) == 0;
}

// Reads one block of the window at its address into the window's component; false when the
// block is not there, is damaged, or the component refuses it.
bool readBlock(const QByteArray &bytes, TMvSkinWindow &win, uint32_t tag)
{
    const BlockField f = fieldFor(win, tag);
    int64_t start = 0, end = 0;
    if (!blockBounds(bytes, *f.addr, tag, start, end))
        return false;
    // The reader ends with this block, which keeps a component from reading on into the next one.
    // Its positions count from the start of the file: stopping at 1058 in a block at 1000 gives
    // size 58, as writeBlock would record.
    LeReader payload(bytes, start, end);
    try {
        if (tag == MvTagStrip) {
            if (!win.PicContainer)
                return false;
            win.PicContainer->LoadFromStream(payload);
        } else {
            if (!win.Layer)
                return false;
            if (tag == MvTagBitmap)
                win.Layer->LoadFromBMPStream(payload);
            else if (tag == MvTagMask)
                win.Layer->LoadFromMSKStream(payload);
            else
                win.Layer->LoadFromAlphaStream(payload);
        }
    } catch (const std::exception &) {
        // A component's exception counts as a block not read, so the caller can go on with the
        // window's other blocks.
        return false;
    }
    *f.size = int32_t(payload.Position() - *f.addr);
    return true;
}

} // namespace

TMvSkinFile::TMvSkinFile(QObject *owner)
    : QObject(owner), OwnPicContainer(new TMvPicContainer(this)), OwnLayer(new TMvBackgroundLayer(this))
{
}

bool TMvSkinFile::ReadStructure(const QByteArray &bytes, TMvSkinStruct &tree, const std::string &expectedAppName)
{
    // A wrong header leaves the tree untouched. Past this point the tree is cleared and refilled,
    // and after a damaged record it keeps what was read before it.
    if (!headerRight(bytes))
        return false;
    LeReader in(bytes, HeaderSize);
    try {
        return readStructure(in, tree, expectedAppName);
    } catch (const EMvFormatError &) {
        return false;
    }
}

bool TMvSkinFile::ReadWindowData(const QByteArray &bytes, TMvSkinWindow &win)
{
    // Stays true for a window without any block: nothing was asked for, so nothing is missing.
    bool all = true;
    if (win.BmpDataAddr >= 0) {
        const bool bitmap = readBlock(bytes, win, MvTagBitmap);
        // Mask and alpha are tried only after the bitmap was read; without it they are passed over
        // and the result is false.
        all = bitmap;
        if (bitmap && win.MskDataAddr >= 0)
            all = readBlock(bytes, win, MvTagMask) && all;
        // The alpha block does not depend on a mask block: it is written without one.
        if (bitmap && win.AlphaDataAddr >= 0)
            all = readBlock(bytes, win, MvTagAlpha) && all;
    }
    // The strip does not depend on the layer blocks. The call stands to the left of && so that it
    // is made even when an earlier block failed.
    if (win.PicDataAddr >= 0)
        all = readBlock(bytes, win, MvTagStrip) && all;
    return all;
}

QByteArray TMvSkinFile::readFile() const
{
    QFile file(QString::fromStdString(SkinFileName));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FormatMessageText(SFOpenError, SkinFileName));
    // A file over the limit gives empty bytes instead of an exception. They fail the header test,
    // so the load functions that check it return false; a file of exactly 512 MiB is still read.
    if (file.size() > MvMaxSkinFileBytes)
        return QByteArray();
    return file.readAll();
}

void TMvSkinFile::writeFile(const QByteArray &bytes) const
{
    QSaveFile file(QString::fromStdString(SkinFileName));
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(FormatMessageText(SFCreateError, SkinFileName));
    // QSaveFile writes to a temporary file that takes the old one's place at commit. After a short
    // write commit is not reached, and the destructor discards the temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(SWriteError);
}

bool TMvSkinFile::LoadSkinStruct(TMvSkinStruct &tree)
{
    const QByteArray bytes = readFile();
    // Tested here as well as in ReadStructure, so that BlockFileName does not change for a file
    // that is no skin file.
    if (!headerRight(bytes))
        return false;
    // The windows read (all of them, or those before a damaged record) point into this file.
    tree.BlockFileName = SkinFileName;
    return ReadStructure(bytes, tree, ExpectedAppName);
}

bool TMvSkinFile::LoadSkinWin(TMvSkinStruct &tree, TMvSkinWindow &window)
{
    const QByteArray bytes = readFile();
    if (!headerRight(bytes))
        return false;
    tree.BlockFileName = SkinFileName;
    if (!ReadStructure(bytes, tree, ExpectedAppName))
        return false;
    return ReadWindowData(bytes, window);
}

bool TMvSkinFile::LoadSkinAll(TMvSkinStruct &tree)
{
    // Uses the addresses already in the tree and does not read the tree again, so the tree must
    // have come from, or been saved to, the file SkinFileName names now.
    const QByteArray bytes = readFile();
    bool all = true;
    for (int w = 0; w < tree.WindowCount; ++w)
        all = ReadWindowData(bytes, tree.WindowSlot(w)) && all;
    return all;
}

QByteArray TMvSkinFile::BuildFile(TMvSkinStruct &tree, TMvSkinWindow *onlyWindow, bool blocks,
                                  const QByteArray &oldFile)
{
    QByteArray bytes(MvSkinFileHeader, HeaderSize);
    LeWriter out(bytes);
    writeStructure(out, tree); // validates every text before anything reaches the file
    // Blocks start here. If header and tree take 500 bytes, the first block gets address 500 and
    // the second pass rewrites bytes 0 to 499.
    const int64_t treeEnd = out.Position();
    if (!blocks)
        return bytes;
    for (int w = 0; w < tree.WindowCount; ++w) {
        TMvSkinWindow &win = tree.WindowSlot(w);
        // A null onlyWindow means that all windows are written from their components; otherwise
        // the others keep the blocks they had.
        const bool fresh = onlyWindow == nullptr || onlyWindow == &win;
        const bool layer = fresh && win.Layer && !win.Layer->GetEmpty();
        if (layer) {
            writeBlock(out, win, MvTagBitmap, [&](LeWriter &o) { win.Layer->SaveToBMPStream(o); });
            // An old mask or alpha belongs to the bitmap just replaced. When it is not written
            // anew, the empty old file makes carryBlock clear its fields instead of carrying it
            // over.
            if (WriteMaskBlock)
                writeBlock(out, win, MvTagMask, [&](LeWriter &o) { win.Layer->SaveToMSKStream(o); });
            else
                carryBlock(out, win, MvTagMask, QByteArray());
            if (WriteAlphaBlock)
                writeBlock(out, win, MvTagAlpha, [&](LeWriter &o) { win.Layer->SaveToAlphaStream(o); });
            else
                carryBlock(out, win, MvTagAlpha, QByteArray());
        } else {
            // Blocks this save does not write anew are carried over from the old file, so that no
            // window is left pointing into bytes that are gone.
            carryBlock(out, win, MvTagBitmap, oldFile);
            carryBlock(out, win, MvTagMask, oldFile);
            carryBlock(out, win, MvTagAlpha, oldFile);
        }
        // Decided apart from the layer: a window can get a new bitmap and keep its old strip, or
        // the reverse.
        if (fresh && win.PicContainer)
            writeBlock(out, win, MvTagStrip, [&](LeWriter &o) { win.PicContainer->SaveToStream(o); });
        else
            carryBlock(out, win, MvTagStrip, oldFile);
    }
    // The tree again, now with the block addresses; its length is unchanged.
    QByteArray patched(MvSkinFileHeader, HeaderSize);
    LeWriter again(patched);
    writeStructure(again, tree);
    // The copy below covers exactly the first tree. A longer second one would overwrite the first
    // block, and a shorter one would leave stale bytes before it.
    if (patched.size() != treeEnd)
        throw EMvFormatError("The skin tree changed while it was written.");
    std::memcpy(bytes.data(), patched.constData(), size_t(patched.size()));
    return bytes;
}

QByteArray TMvSkinFile::blockSource(const TMvSkinStruct &tree) const
{
    // The blocks a save carries over are those the windows' addresses point at: in the file the
    // tree came from, whatever file is written now.
    if (tree.BlockFileName.empty())
        return QByteArray();
    QFile file(QString::fromStdString(tree.BlockFileName));
    // QFile::size works on a file not yet opened and gives 0 for a missing one. A failure here
    // raises nothing: the empty result makes carryBlock clear the blocks it was to carry.
    if (file.size() > MvMaxSkinFileBytes || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TMvSkinFile::SaveSkinWin(TMvSkinStruct &tree, TMvSkinWindow &window)
{
    // The old blocks are in memory before writeFile starts, so the file being replaced may be the
    // very one they come from.
    writeFile(BuildFile(tree, &window, true, blockSource(tree)));
    tree.BlockFileName = SkinFileName;
}

void TMvSkinFile::SaveSkinAll(TMvSkinStruct &tree)
{
    writeFile(BuildFile(tree, nullptr, true, blockSource(tree)));
    tree.BlockFileName = SkinFileName;
}

void TMvSkinFile::SavePilot(TMvSkinStruct &tree)
{
    // BlockFileName stays as it was, since the file written here holds no blocks to carry over
    // later.
    writeFile(BuildFile(tree, nullptr, false, QByteArray()));
}
