/*
 * Recolours the whole application: applyLook() brings the id into range, lookFor() picks one of
 * four colour sets, and the result is set as a palette on the Fusion style. The id returned is the
 * one asked for, or the default if it was out of range, and not the id of the set it was mapped
 * to.
 */
#include "looks.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

struct Look {
    int id;
    QColor window, base, button, highlight, text;
};

// Blue, black, silver and aqua are the looks the menu offers; the older ids
// map onto the nearest of them.
const Look kLooks[] = {
    {32838, QColor(0xDB, 0xE6, 0xF4), QColor(0xFF, 0xFF, 0xFF), QColor(0xC4, 0xD7, 0xEF), QColor(0x3A, 0x6E, 0xB5), Qt::black},
    {32839, QColor(0x35, 0x37, 0x3B), QColor(0x24, 0x26, 0x29), QColor(0x45, 0x48, 0x4D), QColor(0xE0, 0x8A, 0x2C), QColor(0xE8, 0xE8, 0xE8)},
    {32840, QColor(0xE4, 0xE6, 0xEA), QColor(0xFF, 0xFF, 0xFF), QColor(0xD2, 0xD6, 0xDC), QColor(0x6B, 0x78, 0x8A), Qt::black},
    {32841, QColor(0xD8, 0xEE, 0xF0), QColor(0xFF, 0xFF, 0xFF), QColor(0xB8, 0xE0, 0xE4), QColor(0x1E, 0x90, 0x9C), Qt::black},
};

const Look &lookFor(int id)
{
    switch (id) {
    // These cases and the fallbacks pick by position: 2 is silver and 0 is blue. Reordering kLooks
    // would change the colours behind the older ids.
    case 32833: case 32834: case 32836: return kLooks[2];
    case 32835: case 32837: case 32842: return kLooks[0];
    default:
        for (const Look &l : kLooks)
            if (l.id == id)
                return l;
        return kLooks[0];
    }
}

} // namespace

int applyLook(int look)
{
    if (look < kLookFirst || look > kLookLast)
        look = kLookDefault;
    const Look &l = lookFor(look);
    // If Fusion cannot be created, the current style stays and only the colours change.
    // QApplication takes ownership of the style.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette p;
    p.setColor(QPalette::Window, l.window);
    p.setColor(QPalette::WindowText, l.text);
    p.setColor(QPalette::Base, l.base);
    p.setColor(QPalette::AlternateBase, l.window);
    p.setColor(QPalette::Button, l.button);
    p.setColor(QPalette::ButtonText, l.text);
    p.setColor(QPalette::Text, l.text);
    p.setColor(QPalette::Highlight, l.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    // Chosen by the brightness of the text: black has lightness 0 and gets the lighter grey, while
    // 0xE8 (232) gets the darker one. Set after the general colours, because those calls fill the
    // disabled group too.
    const QColor disabled = l.text.lightness() > 128 ? QColor(0x80, 0x80, 0x80) : QColor(0x9A, 0x9A, 0x9A);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    QApplication::setPalette(p);
    return look;
}
