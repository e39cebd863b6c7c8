/*
 * A push button that draws a picture and, when the picture is larger than the button, shows only a
 * button-sized window of it that the user pans by dragging with the left button. SetHandImage
 * takes the picture's pixel size and resets the window's offset (m_source). RebuildDrawImage
 * clamps that offset and turns it into the draw string m_drawImage, the file alone or the file
 * with a source rectangle, which paintEvent hands to DrawImage. Resizes and drags both go through
 * RebuildDrawImage. Sizes are compared in 96-dpi units, so the DPI decides whether a picture
 * counts as cropped.
 */
#include "controls/CHandImgSelectButtonUI.h"

#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "platform/RegularFile.h"
#include "platform/ui/CResourceManager.h"

namespace q840::controls {

namespace {
// The size of a picture file in pixels, without decoding it; empty when it cannot be read.
QSize PictureSize(const QString& file) {
    // SVG files report their viewBox size; other formats are sized by QImageReader from the header
    // alone.
    const QString path = ui::CResourceManager::GetInstance().GetResourcePath() + file;
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QByteArray bytes;
        if (!ReadRegularFile(path, &bytes)) {
            return QSize();
        }
        QSvgRenderer svg(bytes);
        return svg.isValid() ? svg.viewBox().size() : QSize();
    }
    QFile picture;
    if (!OpenRegularFile(picture, path)) {
        return QSize();
    }
    QImageReader reader(&picture);
    return reader.canRead() ? reader.size() : QSize();
}
}  // namespace

CHandImgSelectButtonUI::CHandImgSelectButtonUI(QWidget* parent) : QPushButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void CHandImgSelectButtonUI::SetAttribute(const QString& name, const QString& value) {
    if (name == "handimage") {
        SetHandImage(value);
    } else if (name == "cursor") {
        SetCursorName(value);
    } else {
        // Unknown attributes become dynamic properties with a "dui_" prefix, e.g. "tooltip" is
        // stored as "dui_tooltip".
        setProperty(("dui_" + name).toUtf8().constData(), value);
    }
}

void CHandImgSelectButtonUI::SetHandImage(const QString& file) {
    m_file = ui::ImageDesc::Parse(file).file;
    // An empty or unreadable picture gets size 0x0, which no view is smaller than, so Cropped
    // stays false for it.
    m_imageSize = m_file.isEmpty() ? QSize() : PictureSize(m_file);
    if (!m_imageSize.isValid()) {
        m_imageSize = QSize(0, 0);
    }
    // A new picture starts at its top-left corner, and the carried fraction is cleared so an
    // earlier drag cannot shift it.
    m_source = QPoint(0, 0);
    m_carry = QPointF();
    RebuildDrawImage();
}

bool CHandImgSelectButtonUI::SetCursorName(const QString& name) {
    static const QHash<QString, Qt::CursorShape> kCursors = {
        {"arrow", Qt::ArrowCursor},        {"ibeam", Qt::IBeamCursor},
        {"wait", Qt::WaitCursor},          {"cross", Qt::CrossCursor},
        {"uparrow", Qt::UpArrowCursor},    {"size", Qt::SizeAllCursor},
        {"icon", Qt::ArrowCursor},         {"sizenwse", Qt::SizeFDiagCursor},
        {"sizenesw", Qt::SizeBDiagCursor}, {"sizewe", Qt::SizeHorCursor},
        {"sizens", Qt::SizeVerCursor},     {"sizeall", Qt::SizeAllCursor},
        {"hand", Qt::PointingHandCursor}};
    // Names are matched trimmed and lower-cased, so " Hand " works; an unknown name leaves the
    // cursor unchanged and returns false.
    const auto found = kCursors.constFind(name.trimmed().toLower());
    if (found == kCursors.constEnd()) {
        return false;
    }
    setCursor(*found);
    return true;
}

QSize CHandImgSelectButtonUI::ViewSize() const {
    const int dpi = ControlDpi(this);
    // Integer division truncates: at 144 dpi a 150x45 button views 100x30 picture pixels.
    return QSize(width() * 96 / dpi, height() * 96 / dpi);
}

bool CHandImgSelectButtonUI::Cropped() const {
    const QSize view = ViewSize();
    // A view of zero width or height, as before layout, never counts as cropped.
    return !m_file.isEmpty() && view.width() > 0 && view.height() > 0 &&
           (view.width() < m_imageSize.width() || view.height() < m_imageSize.height());
}

QRect CHandImgSelectButtonUI::GetSourceRect() const {
    if (!Cropped()) {
        return {};
    }
    // On an axis where the picture is smaller, the rectangle covers the whole picture there:
    // picture 300x80 and view 100x100 give 100x80.
    const QSize view = ViewSize().boundedTo(m_imageSize);
    return QRect(m_source, view);
}

void CHandImgSelectButtonUI::ClampSource() {
    const QSize view = ViewSize().boundedTo(m_imageSize);
    // The offset stays within 0..image-view on each axis, e.g. x in 0..200 for width 300 and view
    // 100.
    m_source.setX(qBound(0, m_source.x(), qMax(0, m_imageSize.width() - view.width())));
    m_source.setY(qBound(0, m_source.y(), qMax(0, m_imageSize.height() - view.height())));
}

void CHandImgSelectButtonUI::RebuildDrawImage() {
    if (m_file.isEmpty()) {
        m_drawImage.clear();
    } else if (Cropped()) {
        // Clamped first because a resize or a drag may have left the offset outside the room the
        // new view allows.
        ClampSource();
        const QRect source = GetSourceRect();
        // The source is written as left,top,right,bottom: offset (20,0) with size 100x80 gives
        // "source='20,0,120,80'".
        m_drawImage = QString("file='%1' ").arg(m_file) + QString("source='%1,%2,%3,%4'")
                                                              .arg(source.left())
                                                              .arg(source.top())
                                                              .arg(source.left() + source.width())
                                                              .arg(source.top() + source.height());
    } else {
        // A picture that fits is drawn whole, scaled to the button's rectangle.
        m_drawImage = m_file;
    }
    update();
}

void CHandImgSelectButtonUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The fallback is only a background; the picture and text are still drawn over it.
    if (m_drawImage.isEmpty() && !HasStatusImage(this)) {
        DrawFallbackButton(painter, this, underMouse(), isDown());
    }
    QRectF target = rect();
    if (Cropped()) {
        // A picture narrower (or lower) than the button on one axis keeps its own size there.
        const QRect source = GetSourceRect();
        const qreal scale = ControlDpi(this) / 96.0;
        // Scaling the source back to device pixels fills the button on a cropped axis, while an
        // axis where the picture is smaller keeps the picture's own size.
        target.setSize(QSizeF(source.width() * scale, source.height() * scale));
    }
    DrawImage(painter, m_drawImage, target);
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

void CHandImgSelectButtonUI::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // A new size changes the view, so the crop and the offset's limits are worked out again.
    RebuildDrawImage();
}

void CHandImgSelectButtonUI::Press(QMouseEvent* event) {
    // Ignored presses reach the parent widget instead.
    if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->pos())) {
        event->ignore();
        return;
    }
    m_captured = true;
    m_lastPos = event->pos();
    m_carry = QPointF();
    setDown(true);
    event->accept();
}

void CHandImgSelectButtonUI::mousePressEvent(QMouseEvent* event) {
    Press(event);
}

void CHandImgSelectButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event);
}

void CHandImgSelectButtonUI::mouseMoveEvent(QMouseEvent* event) {
    if (!m_captured) {
        event->ignore();
        return;
    }
    event->accept();
    // The button looks pressed only while the pointer is inside, as a plain button does.
    setDown(rect().contains(event->pos()));
    const QPoint moved = event->pos() - m_lastPos;
    m_lastPos = event->pos();
    if (!Cropped() || moved.isNull()) {
        return;
    }
    // The picture follows the pointer, so the visible part moves the other way.
    const qreal toPicture = 96.0 / ControlDpi(this);
    // Each step is converted to picture pixels and accumulated, and only whole pixels move the
    // offset. At 144 dpi one pixel right adds -0.667, giving no move; a second makes -1.333, so
    // the offset moves 1 left and -0.333 stays carried.
    m_carry -= QPointF(moved) * toPicture;
    const QPoint whole(static_cast<int>(std::trunc(m_carry.x())),
                       static_cast<int>(std::trunc(m_carry.y())));
    m_carry -= whole;
    m_source += whole;
    // RebuildDrawImage clamps the offset, so dragging past an edge stops there.
    RebuildDrawImage();
}

void CHandImgSelectButtonUI::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_captured || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_captured = false;
    setDown(false);
    event->accept();
    if (rect().contains(event->pos())) {
        // A release inside the button clicks, even after a drag; one outside does not.
        click();
    }
}

void CHandImgSelectButtonUI::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (isEnabled()) {
        update();
        // Entering notifies only when enabled; leaving always notifies.
        NotifyFrom(this, QStringLiteral("msenter"));
    }
}

void CHandImgSelectButtonUI::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
    NotifyFrom(this, QStringLiteral("msleave"));
}

void CHandImgSelectButtonUI::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Disabling mid-drag drops the capture, so later moves do not pan and the release does not
        // click.
        m_captured = false;
        setDown(false);
    }
}

}  // namespace q840::controls
