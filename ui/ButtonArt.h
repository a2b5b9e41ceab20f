// The seven pictures of the command strip, drawn as vectors so they are sharp at any
// size and on any display, each with its label drawn into its lower part.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

class QPainter;
class QRectF;

namespace quarvel::ui {

enum class ButtonPicture { New, Open, Add, Extract, MultiSource, Help, About };

// The picture's designed size in pixels: 40x49 for New, Open, Add and About, 44x49 for
// Extract, Multi-source and Help.
QSize PictureSize(ButtonPicture picture);

// The label drawn into the picture ("Multi-source" on two lines).
QString PictureLabel(ButtonPicture picture);

// Draws the picture into target, scaled from its designed size; greyed draws the
// disabled look. Leaves the painter's state as it found it.
void PaintPicture(QPainter& painter, ButtonPicture picture, const QRectF& target, bool greyed);

// The picture at its designed size times scale, on a transparent background.
QImage RenderPicture(ButtonPicture picture, qreal scale, bool greyed);

// An icon that paints the picture afresh for every size and device pixel ratio asked of
// it, in grey for QIcon::Disabled.
QIcon PictureIcon(ButtonPicture picture);

}  // namespace quarvel::ui
