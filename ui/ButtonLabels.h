// The command strip's pictures. Each SVG holds a drawing only; the button's label is drawn into
// the lower part of the picture at run time, from its translated text, in the button-text colour
// of the palette the button has at that moment. So the label reads in a dark theme as in a light
// one, and follows a change of theme without a restart.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QFont;
class QWidget;

namespace quarvel::ui {

// The label's lines: the whole text when it fits width (in picture units) at the label's font,
// otherwise two lines broken after the last hyphen or at the last space that lets the first line
// fit ("Multi-source" gives "Multi-" and "source"). A text with no such break stays one line.
QStringList LabelLines(const QString& label, const QFont& font, qreal width);

// The drawing to show on a button of the given colour: the name's "-dark" variant when the
// button is dark and the resource holds one, otherwise the name itself. name is a resource path
// such as ":/pictures/help.svg".
QString DrawingFor(const QString& name, const QColor& button);

// The picture of a command button: the drawing at name with label drawn under it. The colours come
// from owner's palette (the application's while owner is null or gone) each time the icon is drawn;
// the font is owner's family at the designed size. Other modes than Normal are the style's version
// of the Normal picture (grey when disabled), as for any icon.
QIcon LabelledPicture(const QString& name, const QString& label, const QWidget* owner);

}  // namespace quarvel::ui
