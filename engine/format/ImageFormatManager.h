#pragma once
// The registry of image file formats and the engine's image cache. It keeps
// one device per format, recognises a stream's format from its first bytes,
// reads one or all images of a file, and serves images by resource name as
// ImageZARs through a cache of lazily loaded proxies bounded by a byte budget.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/file/File.h"
#include "engine/format/ImageFormatDevice.h"
#include "engine/image/Image.h"
#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"
#include "engine/proxy/Proxy.h"
#include "engine/string/String.h"

class BIStream;
class ImageFormatManager;

/// One cached image: its resource name and the alpha flag of the first
/// request for it. Loaded on demand, unloaded by the cache's budget, and
/// loaded again from its file on the next request.
class ZARProxy : public Proxy {
public:
    ZARProxy(ImageFormatManager& manager, const String& name, bool alpha);

    const String& name() const { return name_; }
    bool alpha() const { return alpha_; }

protected:
    /// Opens the name, else the name + ".zar", else the name + ".png", and
    /// reads it as an ImageZAR; null when none opens or the read fails.
    Ref<Object> load() override;

private:
    ImageFormatManager& manager_;
    String name_;
    bool alpha_;
};

class ImageFormatManager : public ObjectManager {
public:
    /// The cache's budget in bytes of the images' memory sizes.
    static constexpr std::uint32_t kCacheBudget = 4194304;

    /// The image cache: a name map that owns one proxy per name ever asked
    /// for. Eviction unloads a proxy's image; the proxy and its entry stay.
    class ProxyMapCache : public ProxyCache {
    public:
        ProxyMapCache(ImageFormatManager& manager, std::uint32_t budget);
        /// Deletes every proxy (each releases its image and leaves the cache).
        ~ProxyMapCache() override;

        /// The image of the name with one reference for the caller; null for
        /// an empty name or when it cannot be loaded (the entry stays, so the
        /// next request tries again). The alpha flag of the first request
        /// for a name holds for every later one.
        Ref<Image> get(const String& name, bool alpha);
        /// The proxy of a name, or null when it was never asked for.
        ZARProxy* find(const String& name) const;
        std::size_t entryCount() const { return proxies_.size(); }
        /// Deletes every proxy and entry.
        void clear();

    private:
        /// Case-sensitive in normal operation, as String::compare is.
        struct NameOrder {
            bool operator()(const String& a, const String& b) const { return a.compare(b) < 0; }
        };

        ImageFormatManager& manager_;
        std::map<String, std::unique_ptr<ZARProxy>, NameOrder> proxies_;
    };

    /// Opens a file by engine path in a mode; answers a File with one
    /// reference, or null.
    using FileOpener = std::function<File*(const String& path, std::int32_t mode)>;

    /// No devices, an empty cache with the budget.
    explicit ImageFormatManager(std::uint32_t cacheBudget = kCacheBudget);
    /// Deletes the cached images and proxies, then releases the devices.
    ~ImageFormatManager() override;

    String managerClassName() const override;

    /// Retains the device and appends it; raises the largest header size.
    void addDevice(ImageFormatDevice* device);
    /// Releases every occurrence of the device; recomputes the largest header size.
    void removeDevice(ImageFormatDevice* device);
    /// Fills the vector with the devices in registration order (not retained).
    void listDevices(std::vector<ImageFormatDevice*>& out) const;
    /// Registers the six formats (BMP, PNG, JPEG, TGA, PCX, ZAR, the order of
    /// header matching), skipping any whose class is already registered.
    void addStandardDevices();
    /// The largest headerSize over the devices; 0 without devices.
    std::uint32_t largestHeaderSize() const { return largestHeaderSize_; }

    /// The first device, in registration order, that recognises the stream's
    /// first bytes; null (with a warning) when none does or nothing could be
    /// read. The stream is left where it was when any byte could be read.
    ImageFormatDevice* findDevice(BIStream& in);
    /// One image of the stream in its file's own kind; null on failure.
    Ref<Image> readImage(BIStream& in);
    /// Every image of the stream; answers the count (0 on failure).
    int readImages(BIStream& in, std::vector<Ref<Image>>& images);
    /// One image of the file at the engine path, uncached and unconverted.
    Ref<Image> loadImage(const String& path);
    /// Every image of the file at the engine path; answers the count.
    int loadImages(const String& path, std::vector<Ref<Image>>& images);
    /// One image of the stream as an ImageZAR: a ZAR file as read, any other
    /// image converted (the alpha flag matters for 32-bit images only).
    Ref<Image> readAsZAR(BIStream& in, bool alpha);
    /// The cached ImageZAR of a resource name, with a reference for the
    /// caller; null for an empty name or when it cannot be loaded.
    Ref<Image> getImage(const String& name, bool alpha);

    ProxyMapCache& cache() { return cache_; }

    /// Every file this manager opens goes through here: the file manager in
    /// normal operation, the opener when one is set. One reference, or null.
    Ref<File> openFile(const String& path, std::int32_t mode);
    /// Replaces the file manager for this manager's opens (tests); an empty
    /// opener restores it.
    void setFileOpener(FileOpener opener) { opener_ = std::move(opener); }

    /// Drops the cache, the devices and the opener, and clears the created mark.
    void resetForTests();

protected:
    /// Registers the six formats; fatal "fileManager not created" and false
    /// when the file manager has not been created.
    bool onCreate() override;
    /// Nothing: devices and cached images live until the manager goes.
    void onDestroy() override;

private:
    ImageFormatDevice* deviceAt(std::size_t index) const;
    void recomputeLargestHeaderSize();

    std::uint32_t largestHeaderSize_ = 0;
    ProxyMapCache cache_;
    FileOpener opener_;
};

/// The one image format manager, built on first use.
ImageFormatManager& imageFormatManager();
