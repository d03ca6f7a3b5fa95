/*
 * Checks loading, eviction order and byte accounting of the proxy cache with resources of chosen
 * sizes. Each resource raises a shared counter when built and lowers it when destroyed, so live
 * shows how many objects really exist. Most tests declare the cache before the proxies, so the
 * proxies are destroyed first and leave a cache that still exists.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/proxy/Proxy.h"

namespace {

/// An object reporting a fixed memory size; counts the live ones.
class Resource : public Object {
public:
    Resource(std::size_t bytes, int& live) : bytes_(bytes), live_(live) { ++live_; }
    ~Resource() override { --live_; }
    std::size_t memorySize() const override {
        // Counted so that a test can prove the size is asked for only at load time.
        ++sizeQueries;
        return bytes_;
    }
    mutable int sizeQueries = 0;

private:
    std::size_t bytes_;
    int& live_;
};

class TestProxy : public Proxy {
public:
    TestProxy(std::size_t bytes, int& live) : bytes_(bytes), live_(live) {}
    int loads = 0;
    bool fail = false;

protected:
    Ref<Object> load() override {
        ++loads;
        // A failed load still counts as an attempt in loads.
        if (fail) return nullptr;
        return makeRef<Resource>(bytes_, live_);
    }

private:
    std::size_t bytes_;
    int& live_;
};

class ProxyCacheTest : public testing::Test {
protected:
    int live = 0;
};

// 60 + 50 = 110 exceeds 100, so the first proxy goes. Fetching it again charges 60 on top of 50,
// which pushes out the second.
TEST_F(ProxyCacheTest, fetchOverBudgetUnloadsTheLeastRecentlyUsed) {
    ProxyCache cache(100);
    TestProxy first(60, live);
    TestProxy second(50, live);
    first.get(&cache);
    second.get(&cache);
    EXPECT_FALSE(first.isLoaded());
    EXPECT_EQ(first.cache(), nullptr);
    EXPECT_EQ(first.size(), 0);
    EXPECT_EQ(cache.bytesInUse(), 50u);

    first.get(&cache);  // reloads and pushes the second out
    EXPECT_EQ(first.loads, 2);
    EXPECT_TRUE(first.isLoaded());
    EXPECT_FALSE(second.isLoaded());
    EXPECT_EQ(cache.bytesInUse(), 60u);
    EXPECT_EQ(live, 1);
}

// The third fetch brings the charge to 120. Unloading b alone brings it to 80, so a survives
// without a second load.
TEST_F(ProxyCacheTest, fetchMovesAProxyToTheFrontSoTheOtherIsEvicted) {
    ProxyCache cache(100);
    TestProxy a(40, live);
    TestProxy b(40, live);
    TestProxy c(40, live);
    a.get(&cache);
    b.get(&cache);
    a.get(&cache);  // a is now the most recent, b the oldest
    EXPECT_EQ(cache.mostRecent(), &a);
    EXPECT_EQ(cache.leastRecent(), &b);
    c.get(&cache);
    EXPECT_TRUE(a.isLoaded());
    EXPECT_FALSE(b.isLoaded());
    EXPECT_TRUE(c.isLoaded());
    EXPECT_EQ(cache.bytesInUse(), 80u);
    EXPECT_EQ(a.loads, 1);
}

TEST_F(ProxyCacheTest, loadedProxyIsNeitherReloadedNorMeasuredAgain) {
    ProxyCache cache(0);
    TestProxy a(10, live);
    Ref<Object> held = a.get(&cache);
    a.get(&cache);
    a.get(&cache);
    EXPECT_EQ(a.loads, 1);
    EXPECT_EQ(static_cast<Resource*>(held.get())->sizeQueries, 1);
    EXPECT_EQ(cache.bytesInUse(), 10u);
}

// The first fetch finds nothing else to unload, so 150 bytes stay over a budget of 100. The second
// raises the charge to 160 and now finds the big proxy in the list.
TEST_F(ProxyCacheTest, proxyLargerThanTheBudgetStaysUntilTheNextFetch) {
    ProxyCache cache(100);
    TestProxy big(150, live);
    TestProxy other(10, live);
    big.get(&cache);
    EXPECT_TRUE(big.isLoaded());
    EXPECT_EQ(cache.bytesInUse(), 150u);
    other.get(&cache);
    EXPECT_FALSE(big.isLoaded());
    EXPECT_TRUE(other.isLoaded());
    EXPECT_EQ(cache.bytesInUse(), 10u);
}

TEST_F(ProxyCacheTest, budgetZeroNeverUnloads) {
    ProxyCache cache(0);
    std::vector<TestProxy*> proxies;
    for (int i = 0; i < 20; ++i) proxies.push_back(new TestProxy(1000000, live));
    for (TestProxy* proxy : proxies) proxy->get(&cache);
    EXPECT_EQ(live, 20);
    EXPECT_EQ(cache.bytesInUse(), 20000000u);
    // Deleting a listed proxy also takes it off the cache, so the charge falls back to 0.
    for (TestProxy* proxy : proxies) delete proxy;
    EXPECT_EQ(live, 0);
    EXPECT_EQ(cache.bytesInUse(), 0u);
    EXPECT_EQ(cache.mostRecent(), nullptr);
}

TEST_F(ProxyCacheTest, heldObjectOutlivesItsUnloadAndTheNextFetchLoadsAFreshCopy) {
    ProxyCache cache(100);
    TestProxy a(80, live);
    TestProxy b(80, live);
    Ref<Object> held = a.get(&cache);
    // One reference belongs to the proxy and one to the test.
    EXPECT_EQ(held->refCount(), 2);
    b.get(&cache);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(live, 2);  // the held copy and b's
    Ref<Object> fresh = a.get(&cache);
    // The old copy is still held, so the new one cannot reuse its address and the comparison is
    // reliable.
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(a.loads, 2);
    EXPECT_FALSE(b.isLoaded());
    held.reset();
    EXPECT_EQ(live, 1);
}

// A failed proxy is neither charged nor listed, and it remembers no failure: the next fetch loads
// again and brings the charge to 30 + 30 = 60.
TEST_F(ProxyCacheTest, failedLoadAnswersNullAndChargesNothing) {
    ProxyCache cache(100);
    TestProxy a(30, live);
    TestProxy bad(30, live);
    a.get(&cache);
    bad.fail = true;
    EXPECT_EQ(bad.get(&cache), nullptr);
    EXPECT_EQ(cache.bytesInUse(), 30u);
    EXPECT_EQ(bad.cache(), nullptr);
    EXPECT_EQ(cache.mostRecent(), &a);
    EXPECT_EQ(cache.leastRecent(), &a);
    bad.fail = false;
    EXPECT_NE(bad.get(&cache), nullptr);  // tries again
    EXPECT_EQ(bad.loads, 2);
    EXPECT_EQ(cache.bytesInUse(), 60u);
}

TEST_F(ProxyCacheTest, proxyWhoseLoadFailedOutlivesTheCacheSafely) {
    TestProxy bad(30, live);
    bad.fail = true;
    {
        ProxyCache cache(100);
        bad.get(&cache);
    }
    EXPECT_EQ(bad.cache(), nullptr);
}  // the proxy's destructor must not reach the dead cache

// The proxy has one set of list links, so it must leave the first cache before it enters the
// second. The loaded object moves along without a reload.
TEST_F(ProxyCacheTest, fetchThroughAnotherCacheMovesTheProxy) {
    ProxyCache one(0);
    ProxyCache two(0);
    TestProxy a(25, live);
    a.get(&one);
    a.get(&two);
    EXPECT_EQ(a.cache(), &two);
    EXPECT_EQ(one.bytesInUse(), 0u);
    EXPECT_EQ(one.mostRecent(), nullptr);
    EXPECT_EQ(two.bytesInUse(), 25u);
    EXPECT_EQ(a.loads, 1);
}

// A null cache also takes the proxy out of the cache it was in, but keeps its object loaded.
TEST_F(ProxyCacheTest, fetchWithoutACacheLoadsButListsNowhere) {
    ProxyCache cache(0);
    TestProxy a(25, live);
    a.get(&cache);
    Ref<Object> held = a.get(nullptr);
    EXPECT_NE(held, nullptr);
    EXPECT_EQ(a.cache(), nullptr);
    EXPECT_EQ(cache.bytesInUse(), 0u);
    EXPECT_EQ(a.loads, 1);
}

// The cache dies before the proxies here, so it must clear their back pointers, or their
// destructors would reach a destroyed cache.
TEST_F(ProxyCacheTest, destroyingACacheUnloadsItsProxiesWhichSurvive) {
    TestProxy a(10, live);
    TestProxy b(20, live);
    {
        ProxyCache cache(0);
        a.get(&cache);
        b.get(&cache);
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(a.cache(), nullptr);
    EXPECT_EQ(b.size(), 0);
}

// The 30 bytes must come off the charge and b must become the oldest entry, with no dangling link
// left to the deleted proxy.
TEST_F(ProxyCacheTest, deletingAListedProxyReturnsItsBytes) {
    ProxyCache cache(100);
    auto* a = new TestProxy(30, live);
    TestProxy b(50, live);
    a->get(&cache);
    b.get(&cache);
    delete a;
    EXPECT_EQ(cache.bytesInUse(), 50u);
    EXPECT_EQ(cache.leastRecent(), &b);
    EXPECT_EQ(live, 1);
}

TEST_F(ProxyCacheTest, cacheIsAReferenceCountedObjectOfTheBaseClass) {
    auto cache = makeRef<ProxyCache>(4u * 1024u * 1024u);
    EXPECT_EQ(cache->className(), "Object");
    TestProxy a(10, live);
    a.get(cache.get());
    // Drops the only reference, which destroys the cache and so unloads the proxy.
    cache.reset();
    EXPECT_FALSE(a.isLoaded());
}

}  // namespace
