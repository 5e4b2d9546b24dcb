#pragma once
// A paint device that records one page's painter commands in the page-image format
// (PageFormat.h). It has 1000 dots per inch, so one unit is one mil and a font given in points
// keeps its size.

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <memory>
#include <string>

namespace rt {

class PageRecorder : public QPaintDevice {
public:
    explicit PageRecorder(QSize pageMils);
    ~PageRecorder() override;

    QPaintEngine* paintEngine() const override;

    // The file's bytes, once the painter has ended.
    QByteArray bytes() const;
    // Empty, or what the page drew that a page image does not keep (an image, a clip, a
    // gradient, ...): such a page must not be written, for it would print differently.
    std::string unsupported() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize pageMils_;
    std::unique_ptr<Engine> engine_;
};

} // namespace rt
