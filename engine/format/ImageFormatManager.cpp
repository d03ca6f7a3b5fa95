/*
 * Finds the format device that fits a stream, reads images with it and caches named images in ZAR
 * form. getImage asks the ProxyMapCache, whose ZARProxy for that name opens the file and calls
 * back into readAsZAR; loadImage and readImage take the same path through findDevice without the
 * cache. Every file is opened through openFile, so one replaced opener affects them all. The file
 * manager must be created before this manager.
 */
#include "engine/format/ImageFormatManager.h"

#include <algorithm>
#include <utility>

#include "engine/filemanager/FileManager.h"
#include "engine/format/BmpFormat.h"
#include "engine/format/JpegFormat.h"
#include "engine/format/PcxFormat.h"
#include "engine/format/PngFormat.h"
#include "engine/format/TargaFormat.h"
#include "engine/format/ZARFormat.h"
#include "engine/image/ImageZAR.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"

namespace {

constexpr const char* kFormatManagerSource = "format/format_manager";
constexpr std::int32_t kReadMode = 1;

}  // namespace

// --- ZARProxy ---------------------------------------------------------------

ZARProxy::ZARProxy(ImageFormatManager& manager, const String& name, bool alpha)
    : manager_(manager), name_(name), alpha_(alpha) {}

// Tries the name as given, then with ".zar", then with ".png" added, and takes the first that
// opens. A file that opens but cannot be decoded does not lead to the next name.
Ref<Object> ZARProxy::load() {
    Ref<File> file = manager_.openFile(name_, kReadMode);
    if (!file) file = manager_.openFile(concatStrings(name_, String(".zar")), kReadMode);
    if (!file) file = manager_.openFile(concatStrings(name_, String(".png")), kReadMode);
    if (!file) return nullptr;
    BIStream in(true, file.get());
    return manager_.readAsZAR(in, alpha_);
}

// --- ProxyMapCache ----------------------------------------------------------

ImageFormatManager::ProxyMapCache::ProxyMapCache(ImageFormatManager& manager, std::uint32_t budget)
    : ProxyCache(budget), manager_(manager) {}

ImageFormatManager::ProxyMapCache::~ProxyMapCache() { clear(); }

void ImageFormatManager::ProxyMapCache::clear() {
    // Each proxy leaves the cache list as it is deleted.
    std::map<String, std::unique_ptr<ZARProxy>, NameOrder> proxies;
    // The member map is already empty while the proxies are deleted, so a lookup during that time
    // cannot reach one that is half gone.
    proxies.swap(proxies_);
    proxies.clear();
}

// The alpha flag counts only on the first request for a name, when the proxy stores it; later
// requests share that proxy whatever they pass.
Ref<Image> ImageFormatManager::ProxyMapCache::get(const String& name, bool alpha) {
    if (name.empty()) return nullptr;
    // One lookup serves both cases: a new name gets an empty slot that the next line fills before
    // it is used.
    auto [entry, inserted] = proxies_.try_emplace(name);
    if (inserted) entry->second = std::make_unique<ZARProxy>(manager_, name, alpha);
    Ref<Object> object = entry->second->get(this);
    // The proxy loads images only.
    return Ref<Image>::share(static_cast<Image*>(object.get()));
}

ZARProxy* ImageFormatManager::ProxyMapCache::find(const String& name) const {
    const auto found = proxies_.find(name);
    return found != proxies_.end() ? found->second.get() : nullptr;
}

// --- ImageFormatManager -----------------------------------------------------

ImageFormatManager::ImageFormatManager(std::uint32_t cacheBudget) : cache_(*this, cacheBudget) {}

ImageFormatManager::~ImageFormatManager() {
    // The proxies go first, while the manager they refer to still has its devices.
    cache_.clear();
    releaseObjects();
}

String ImageFormatManager::managerClassName() const { return String("ImageFormatManager"); }

bool ImageFormatManager::onCreate() {
    if (!fileManager().isCreated()) {
        reportFatal(kFormatManagerSource, __LINE__, "fileManager not created");
        return false;
    }
    addStandardDevices();
    return true;
}

void ImageFormatManager::addStandardDevices() {
    const Ref<ImageFormatDevice> devices[] = {BmpFormat::create(),   PngFormat::create(), JpegFormat::create(),
                                              TargaFormat::create(), PcxFormat::create(), ZARFormat::create()};
    for (const Ref<ImageFormatDevice>& device : devices) {
        // A second create after a destroy finds its devices still listed.
        const bool listed = std::any_of(objects().begin(), objects().end(), [&device](const Ref<Object>& held) {
            // Devices are told apart by class name, so each standard device needs a name of its
            // own to be added.
            return held->className() == device->className();
        });
        if (!listed) addDevice(device.get());
    }
}

void ImageFormatManager::onDestroy() {}

ImageFormatDevice* ImageFormatManager::deviceAt(std::size_t index) const {
    // Only devices are ever added.
    return static_cast<ImageFormatDevice*>(objects()[index].get());
}

void ImageFormatManager::addDevice(ImageFormatDevice* device) {
    if (device == nullptr) return;
    addObject(device);
    // Kept as the maximum over all devices, because findDevice reads the header just once for all
    // of them.
    largestHeaderSize_ = std::max(largestHeaderSize_, device->headerSize());
}

void ImageFormatManager::removeDevice(ImageFormatDevice* device) {
    if (device == nullptr) return;
    removeObject(device);
    // The removed device may have been the one with the largest header, so the maximum is built
    // again from those left.
    recomputeLargestHeaderSize();
}

void ImageFormatManager::recomputeLargestHeaderSize() {
    largestHeaderSize_ = 0;
    for (std::size_t i = 0; i < objects().size(); ++i) {
        largestHeaderSize_ = std::max(largestHeaderSize_, deviceAt(i)->headerSize());
    }
}

// The pointers carry no reference of their own; they are good only as long as something else holds
// the devices.
void ImageFormatManager::listDevices(std::vector<ImageFormatDevice*>& out) const {
    out.resize(objects().size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = deviceAt(i);
}

// Answers the first device in list order that accepts the leading bytes, with the stream put back
// where it stood so that the device can read the header itself.
ImageFormatDevice* ImageFormatManager::findDevice(BIStream& in) {
    const std::int32_t position = in.tell();
    // Saved because reading past the end of a short file changes the state, which would make the
    // device's own read fail.
    const std::int32_t stateOnEntry = in.state();
    std::vector<std::uint8_t> header(largestHeaderSize_, 0);
    in.read(header.data(), largestHeaderSize_);
    const std::int32_t count = in.gcount();
    if (count <= 0) {
        reportWarning(kFormatManagerSource, __LINE__, "Cannot read %u bytes of header during image load",
                      largestHeaderSize_);
        return nullptr;
    }
    // A file shorter than the largest header ends the read; the device reads
    // it again from the start.
    if (in.seek(position) == position) in.clearState(stateOnEntry);
    for (std::size_t i = 0; i < objects().size(); ++i) {
        ImageFormatDevice* device = deviceAt(i);
        // Devices that need more bytes than were read are skipped. With a 5-byte file the bitmap
        // device, which needs 2, is still asked, while one that needs 8 is not.
        if (device->headerSize() <= static_cast<std::uint32_t>(count) && device->matchesHeader(header.data())) {
            return device;
        }
    }
    reportWarning(kFormatManagerSource, __LINE__, "Could not match file format with any implemented device");
    return nullptr;
}

Ref<Image> ImageFormatManager::readImage(BIStream& in) {
    ImageFormatDevice* device = findDevice(in);
    return device != nullptr ? device->read(in) : nullptr;
}

int ImageFormatManager::readImages(BIStream& in, std::vector<Ref<Image>>& images) {
    ImageFormatDevice* device = findDevice(in);
    if (device == nullptr) {
        // readAll empties the vector itself, so this is needed only when no device is found.
        images.clear();
        return 0;
    }
    return device->readAll(in, images);
}

Ref<Image> ImageFormatManager::loadImage(const String& path) {
    // Declared before the stream, so the file is released after the stream that uses it.
    Ref<File> file = openFile(path, kReadMode);
    if (!file) return nullptr;
    BIStream in(true, file.get());
    return readImage(in);
}

int ImageFormatManager::loadImages(const String& path, std::vector<Ref<Image>>& images) {
    images.clear();
    Ref<File> file = openFile(path, kReadMode);
    if (!file) return 0;
    BIStream in(true, file.get());
    return readImages(in, images);
}

Ref<Image> ImageFormatManager::readAsZAR(BIStream& in, bool alpha) {
    Ref<Image> image = readImage(in);
    if (!image) return nullptr;
    // An image already in ZAR form is passed on as it is, and alpha then has no effect; other
    // formats are converted.
    if (image->format().name == "zar") return image;
    return makeRef<ImageZAR>(*image, alpha);
}

Ref<Image> ImageFormatManager::getImage(const String& name, bool alpha) { return cache_.get(name, alpha); }

Ref<File> ImageFormatManager::openFile(const String& path, std::int32_t mode) {
    // The reference returned by the opener is taken over, so it must hand out a new one on each
    // call. Its null is final: the file manager is not asked as well.
    if (opener_) return Ref<File>::adopt(opener_(path, mode));
    return fileManager().openRef(path, mode);
}

// Cached images go before the devices, and the opener is dropped too, so a test must create the
// manager and set its opener again.
void ImageFormatManager::resetForTests() {
    cache_.clear();
    clearManager();
    largestHeaderSize_ = 0;
    opener_ = nullptr;
}

ImageFormatManager& imageFormatManager() {
    // Built on the first call, so it does not depend on the order in which globals of other
    // sources are set up.
    static ImageFormatManager manager;
    return manager;
}
