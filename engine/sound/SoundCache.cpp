/*
 * Hands out sounds by name through one proxy per name, which loads the file when it is first
 * fetched.
 */
#include "engine/sound/SoundCache.h"

Ref<Object> SoundProxy::load() {
    auto sound = makeRef<Sound>();
    if (!sound->load(fileName_)) return nullptr;
    return sound;
}

SoundCache::~SoundCache() { clear(); }

String SoundCache::className() const { return String("SoundCache"); }

Ref<Sound> SoundCache::get(const String& name) {
    // A new name gets an empty pointer, filled by the next line. The entry stays even when loading
    // fails.
    std::unique_ptr<SoundProxy>& proxy = proxies_[std::string(name.c_str(), name.length())];
    if (!proxy) proxy = std::make_unique<SoundProxy>(name);
    Ref<Object> object = proxy->get(this);
    // SoundProxy::load makes nothing but Sound objects, so the downcast holds.
    return Ref<Sound>::share(static_cast<Sound*>(object.get()));
}

bool SoundCache::isLoaded(const String& name) const {
    const auto found = proxies_.find(std::string(name.c_str(), name.length()));
    return found != proxies_.end() && found->second->isLoaded();
}

void SoundCache::clear() { proxies_.clear(); }

SoundCache& soundCache() {
    static SoundCache cache;
    return cache;
}
