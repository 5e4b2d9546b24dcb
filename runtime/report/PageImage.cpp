#include "PageImage.h"
#include <QPainter>
namespace rt::pageimage {
struct Folder::Private {};
Folder::Folder() : d(std::make_unique<Private>()) {}
Folder::~Folder() = default;
std::string Folder::path() const { return {}; }
std::string Folder::write(int, QSize, const std::function<void(QPainter&)>&) { return {}; }
bool isPageImage(const std::string&) { return false; }
bool load(const std::string&, QPicture&, QSize&) { return false; }
void replay(QPainter&, const QPicture&, QSize, const QRectF&) {}
PageImageEntry entryFor(const std::string&) { return {}; }
std::string pathOf(const PageImageEntry&) { return {}; }
}
