// The RTF reader's pictures and embedded objects: each shows its picture (or a placeholder) and
// keeps its whole group, so that it is written back as it came.
#include "controls/rtf/RtfReaderParts.h"

#include "controls/rtf/RtfFormat.h"

#include <QTextDocument>

#include <algorithm>

namespace rtf::reading {

// Everything pending goes in first, the owed paragraph included, so that the image lands after the
// text that came before it.
void Reader::insertInline(const QTextImageFormat &format)
{
    flushBytes();
    startParagraphIfNeeded();
    flushText();
    cur.insertImage(format);
    fmtDirty = true;
    textSincePar = true;
    lastTextPara = st.para;
}

void Reader::finishPict()
{
    const int start = st.groupStart;
    // The count takes in the byte at pos: from 10 to 50 that is 41 bytes.
    const QByteArray raw = in.mid(start, pos + 1 - start);
    // Size shown: the goal size in twips when given, else the picture's own size.
    QImage image = DecodePicture(pict.kind, pict.data, &pixelBudget);
    double w = pict.goalw > 0 ? pict.goalw / kTwipsPerPixel : image.isNull() ? pict.picw : image.width();
    double h = pict.goalh > 0 ? pict.goalh / kTwipsPerPixel : image.isNull() ? pict.pich : image.height();
    // Scales are percentages: 200 pixels at 50 give 100. A scale of 0 counts as 1, and the later
    // clamp keeps both sides at 1 or more.
    w = w * std::clamp(pict.scalex, 1, 1000) / 100.0;
    h = h * std::clamp(pict.scaley, 1, 1000) / 100.0;
    w = std::clamp(w, 1.0, 10000.0);
    h = std::clamp(h, 1.0, 10000.0);
    // st still describes the picture's own group; the group around it is on top of the stack.
    const Dest outer = stack.back().dest;
    pict.depth = -1;
    // Inside an object the picture is not inserted but kept as the preview for finishObject; a
    // later picture replaces it.
    if (outer == Dest::ObjectResult || outer == Dest::Object) {
        if (!objects.empty()) {
            objects.back().preview = image;
            objects.back().previewSize = QSizeF(w, h);
        }
        return;
    }
    if (outer != Dest::Text)
        return;
    QTextImageFormat f;
    f.merge(stack.back().fmt);
    f.setName(RegisterPicture(cur.document(), image, QSize(int(w), int(h))));
    f.setWidth(w);
    f.setHeight(h);
    f.setProperty(PropRawGroup, raw);
    insertInline(f);
}

void Reader::finishObject()
{
    // Taken off the list before the destination is checked, so that a dropped object does not stay
    // open.
    ObjectState obj = objects.back();
    objects.pop_back();
    if (stack.back().dest != Dest::Text)
        return;
    const QByteArray raw = in.mid(obj.start, pos + 1 - obj.start);
    QSizeF size = obj.previewSize;
    // Without a usable preview size, each side comes from the object's own size or, failing that,
    // is 32 pixels.
    if (size.isEmpty())
        size = QSizeF(obj.objw > 0 ? obj.objw / kTwipsPerPixel : 32, obj.objh > 0 ? obj.objh / kTwipsPerPixel : 32);
    size = size.boundedTo(QSizeF(10000, 10000)).expandedTo(QSizeF(1, 1));
    QTextImageFormat f;
    f.merge(stack.back().fmt);
    f.setName(RegisterPicture(cur.document(), obj.preview, size.toSize()));
    f.setWidth(size.width());
    f.setHeight(size.height());
    f.setProperty(PropRawGroup, raw);
    f.setProperty(PropIsObject, 1);
    insertInline(f);
}

} // namespace rtf::reading
