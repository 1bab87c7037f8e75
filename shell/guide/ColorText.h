#pragma once
// Colours of "ConfigServer.ini" ("TileColor", "ZCDHColor"). They are written as
// QColor names ("#rrggbb"); older files hold the classic colour names
// ("clWhite", "clBtnFace") or numbers in blue-green-red order, decimal or with
// "$"/"0x" ("$00FF0000" is blue), system colours as negative numbers. All read.
#include <QColor>
#include <QString>

// The colour of a text; `fallback` when the text is empty or unreadable.
QColor ColorFromText(const QString &text, const QColor &fallback = QColor());
// The text stored for a colour.
QString ColorToText(const QColor &color);
