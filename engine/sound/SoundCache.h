#pragma once
// The sound cache: sound files by name, each loaded once and kept while the
// loaded total stays within a byte budget; the least recently fetched are
// unloaded first.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/object/Ref.h"
#include "engine/proxy/Proxy.h"
#include "engine/sound/Sound.h"

class SoundProxy : public Proxy {
public:
    explicit SoundProxy(const String& fileName) : fileName_(fileName) {}
    const String& fileName() const { return fileName_; }

protected:
    /// A new sound loaded from the file name; null when it cannot load.
    Ref<Object> load() override;

private:
    String fileName_;
};

class SoundCache : public ProxyCache {
public:
    static constexpr std::uint32_t kBudget = 10485760;

    explicit SoundCache(std::uint32_t budget = kBudget) : ProxyCache(budget) {}
    /// Deletes every proxy (each releases its sound and leaves the cache).
    ~SoundCache() override;

    String className() const override;

    /// The sound of that name with a reference for the caller, loading it
    /// when needed; null when it cannot load (tried again next time).
    Ref<Sound> get(const String& name);
    /// Whether the name's sound is loaded now.
    bool isLoaded(const String& name) const;

    /// Forgets every name (test reset).
    void clear();

private:
    // Names compare exactly: "a.wav" and "A.wav" are two entries.
    std::unordered_map<std::string, std::unique_ptr<SoundProxy>> proxies_;
};

/// The one sound cache, with a 10 MiB budget.
SoundCache& soundCache();
