/*
 * Implements the device side of a Direct3D 7 style interface over a software rasteriser. Setters
 * only store values in a DeviceState; whether they can be drawn is decided later, by one check
 * that draws cache and validation repeats. A draw checks the vertex format, scene, state and
 * indices, snapshots the state into a raster::State clipped to the viewport, decodes vertices to
 * fixed point and passes points, lines and triangles to the rasteriser. Clears share the snapshot
 * but leave depth writes pending on the depth surface. Draws need beginScene() first, and a global
 * set of hooks can replace the device list or force refusals.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/gfx3d/Gfx3d.h"
#include "platform/gfx3d/Rasteriser.h"

namespace platform::gfx3d {

// Everything a Device remembers between calls. It shares ownership of the target and the bound
// textures, so they outlive the caller's own pointers. Arrays are zeroed here, and setDefaults()
// then fills in the entries whose default is not zero.
struct DeviceState {
    DeviceDesc desc;
    std::shared_ptr<gfx::Surface> target;
    Viewport viewport;
    // Stored for setTransform() alone: draws take positions that are already transformed, so no
    // matrix enters their arithmetic.
    std::array<std::array<float, 16>, 4> transforms{};
    bool inScene = false;
    std::array<std::uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<std::uint32_t, kStageStateCount>, kStageCount> stageStates{};
    std::array<std::shared_ptr<gfx::Surface>, kStageCount> textures;
    /// Counts the changes of the states and textures: a run of draws under
    /// unchanged state checks it once.
    std::uint64_t changes = 1, checkedAt = 0;
    // The last result of unimplementedState(), meaningful only while checkedAt equals changes. The
    // counters start at 1 and 0, so the first draw that gets that far runs the check.
    bool implemented = false;
    bool tracing = false;
    std::vector<std::string> trace;
};

namespace {

// A function-local static is built on first use, so hooks can be set from other static
// initialisers without depending on their order.
Hooks& hookStore() {
    static Hooks h;
    return h;
}

// A printf-style list, so the compiler checks each call's format against its values.
// Callers test tracing first: a call with a list is not inlined, and most draws trace nothing.
[[gnu::format(printf, 2, 3)]] void record(DeviceState& s, const char* format, ...) {
    if (!s.tracing) return;
    // vsnprintf cuts longer text to 159 characters plus the terminator, so a long call gives a
    // shortened trace line and not an overrun.
    char line[160];
    std::va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    s.trace.emplace_back(line);
}

/// The published interface's defaults.
void setDefaults(DeviceState& s) {
    // States not named here keep the zero of the array's initialiser, which leaves blending, alpha
    // test, fog and stencil off.
    auto& rs = s.renderStates;
    rs[kRsZEnable] = 0;
    rs[kRsFillMode] = kFillSolid;
    rs[kRsShadeMode] = kShadeGouraud;
    rs[kRsZWriteEnable] = 1;
    rs[kRsLastPixel] = 1;
    rs[kRsSrcBlend] = kBlendOne;
    rs[kRsDestBlend] = kBlendZero;
    rs[kRsCullMode] = kCullCCW;
    rs[kRsZFunc] = kCmpLessEqual;
    rs[kRsAlphaFunc] = kCmpAlways;
    rs[kRsTextureFactor] = 0xFFFFFFFF;
    rs[kRsStencilFunc] = kCmpAlways;
    rs[kRsClipping] = 1;
    rs[kRsLighting] = 1;
    rs[kRsColorVertex] = 1;
    for (std::uint32_t i = 0; i < kStageCount; ++i) {
        auto& st = s.stageStates[i];
        // Stage 0 multiplies texture by current colour, and the later stages are disabled. Since a
        // disabled colour operation ends the chain, a new device draws with one stage.
        st[kTssColorOp] = i == 0 ? kTopModulate : kTopDisable;
        st[kTssColorArg1] = kTaTexture;
        st[kTssColorArg2] = kTaCurrent;
        st[kTssAlphaOp] = i == 0 ? kTopSelectArg1 : kTopDisable;
        st[kTssAlphaArg1] = kTaTexture;
        st[kTssAlphaArg2] = kTaCurrent;
        // Each stage starts on the coordinate set of its own number. For stages from 2 up that
        // number would be refused, but it is not looked at while the stage is disabled.
        st[kTssTexCoordIndex] = i;
        st[kTssAddressU] = kAddressWrap;
        st[kTssAddressV] = kAddressWrap;
        st[kTssMagFilter] = kFilterPoint;
        st[kTssMinFilter] = kFilterPoint;
        st[kTssMipFilter] = kMipNone;
    }
}

// Must agree with the rasteriser's combine(), whose default case returns the first argument: an
// operation let through here without a case there would draw as a plain selection of argument 1.
bool implementedOp(std::uint32_t op) {
    switch (op) {
        case kTopDisable:
        case kTopSelectArg1:
        case kTopSelectArg2:
        case kTopModulate:
        case kTopModulate2x:
        case kTopModulate4x:
        case kTopAdd:
        case kTopAddSigned:
        case kTopSubtract:
            return true;
        default:
            return false;
    }
}

// Refuses unknown modifier bits first, then selectors above the texture factor. The rasteriser's
// argument() treats any selector it does not list as the factor, so a larger one would draw with
// the wrong source if it passed.
bool implementedArg(std::uint32_t arg) {
    if ((arg & ~(kTaSelectMask | kTaComplement | kTaAlphaReplicate)) != 0) return false;
    return (arg & kTaSelectMask) <= kTaTFactor;
}

// Depends on the pixel kind alone. setTexture() relies on that to swap textures without forcing a
// new state check, so a test on size or content added here would need a change there too.
bool implementedTextureKind(gfx::PixelKind k) {
    return k != gfx::PixelKind::Unknown && k != gfx::PixelKind::Z16 && k != gfx::PixelKind::Z24 &&
           k != gfx::PixelKind::Rgb888;
}

// Tells whether a stage's result depends on its texture. An argument that the operation ignores
// does not count: with kTopSelectArg1, a second argument of kTaTexture reads nothing. This lets a
// texture of an undrawable kind stay bound to a stage that does not use it.
bool readsTexture(const std::array<std::uint32_t, kStageStateCount>& st) {
    auto uses = [](std::uint32_t op, std::uint32_t a1, std::uint32_t a2) {
        if (op == kTopDisable) return false;
        const bool first = op != kTopSelectArg2 && (a1 & kTaSelectMask) == kTaTexture;
        const bool second = op != kTopSelectArg1 && (a2 & kTaSelectMask) == kTaTexture;
        return first || second;
    };
    return uses(st[kTssColorOp], st[kTssColorArg1], st[kTssColorArg2]) ||
           uses(st[kTssAlphaOp], st[kTssAlphaArg1], st[kTssAlphaArg2]);
}

/// Why the state cannot be drawn as set, or null when it can.
const char* unimplementedState(const DeviceState& s) {
    // The tests run in a fixed order and the first failure gives the text. A state read by this
    // function must raise changes in its setter, or draws would go on using the old answer.
    const auto& rs = s.renderStates;
    if (rs[kRsFillMode] != kFillSolid) return "fill mode";
    if (rs[kRsShadeMode] != kShadeFlat && rs[kRsShadeMode] != kShadeGouraud) return "shade mode";
    // Zero is off and 1 is the plain depth test. snapshot() later reduces the value to zero or not
    // zero, so larger values have to be stopped here.
    if (rs[kRsZEnable] > 1) return "w buffer";
    if (rs[kRsAntialias] || rs[kRsEdgeAntialias] || rs[kRsStippledAlpha]) return "antialiasing";
    if (rs[kRsFogEnable] || rs[kRsSpecularEnable] || rs[kRsStencilEnable] || rs[kRsColorKeyEnable]) {
        return "fog, specular, stencil or colour key";
    }
    if (rs[kRsWrap0] != 0) return "texture wrapping";
    // The range tests treat the constants from the first name to the last as consecutive. Zero
    // falls below the range wherever the first constant is above zero.
    if (rs[kRsCullMode] < kCullNone || rs[kRsCullMode] > kCullCCW) return "cull mode";
    if (rs[kRsZFunc] < kCmpNever || rs[kRsZFunc] > kCmpAlways) return "z function";
    if (rs[kRsAlphaFunc] < kCmpNever || rs[kRsAlphaFunc] > kCmpAlways) return "alpha function";
    // Factors matter only while blending is on, so odd values left behind by a caller do not stop
    // opaque draws.
    if (rs[kRsAlphaBlendEnable]) {
        for (std::uint32_t f : {rs[kRsSrcBlend], rs[kRsDestBlend]}) {
            if (f < kBlendZero || f > kBlendSrcAlphaSat) return "blend factor";
        }
    }
    for (std::uint32_t i = 0; i < kStageCount; ++i) {
        const auto& st = s.stageStates[i];
        // The first disabled colour operation ends the chain, as it does in snapshot(). Whatever
        // is set on this stage and the later ones is then ignored.
        if (st[kTssColorOp] == kTopDisable) break;
        // Reached only when stages 0 and 1 are both active and stage 2 is too. snapshot() copies
        // two stages, so drawing a third would silently lose it.
        if (i >= 2) return "more than two stages";
        if (!implementedOp(st[kTssColorOp]) || !implementedOp(st[kTssAlphaOp])) return "texture operation";
        if (!implementedArg(st[kTssColorArg1]) || !implementedArg(st[kTssColorArg2]) ||
            !implementedArg(st[kTssAlphaArg1]) || !implementedArg(st[kTssAlphaArg2])) {
            return "texture argument";
        }
        // A decoded vertex carries two coordinate sets, 0 and 1, so a higher number has nothing to
        // read.
        if (st[kTssTexCoordIndex] > 1) return "coordinate set";
        for (std::uint32_t a : {st[kTssAddressU], st[kTssAddressV]}) {
            if (a != kAddressWrap && a != kAddressMirror && a != kAddressClamp) return "address mode";
        }
        for (std::uint32_t f : {st[kTssMagFilter], st[kTssMinFilter]}) {
            if (f != kFilterPoint && f != kFilterLinear) return "filter";
        }
        if (st[kTssMipFilter] > 3) return "mip filter";
        if (readsTexture(st) && s.textures[i] && !implementedTextureKind(s.textures[i]->kind())) {
            return "texture format";
        }
    }
    return nullptr;
}

// Byte offsets of the parts of one vertex. The stride starts at 16 for the four position floats,
// and an offset of -1 marks a part the format lacks, for which decode() substitutes a default.
struct VertexLayout {
    std::uint32_t stride = 16;
    std::int32_t diffuse = -1;
    std::int32_t tex[2] = {-1, -1};
};

// Walks the format in its memory order: position, diffuse, specular, coordinate sets. With
// diffuse, specular and one set, diffuse is at 16, specular at 20, the set at 24 and the stride is
// 32. On false the caller's layout must not be used.
bool layoutOf(std::uint32_t fvf, VertexLayout& out) {
    if ((fvf & kFvfPositionMask) != kFvfXyzRhw) return false;
    if (fvf & (kFvfNormal | 0x20u | 0xFFFF0000u | 0x1000u)) return false;  // normals, reserved bits, wide coordinates
    const std::uint32_t texCount = (fvf & kFvfTexCountMask) >> 8;
    if (texCount > 8) return false;
    out = VertexLayout{};
    if (fvf & kFvfDiffuse) {
        out.diffuse = static_cast<std::int32_t>(out.stride);
        out.stride += 4;
    }
    // Specular is stepped over without keeping its offset, because specular lighting is refused;
    // leaving the step out would shift every coordinate set by four bytes.
    if (fvf & kFvfSpecular) out.stride += 4;
    for (std::uint32_t i = 0; i < texCount; ++i) {
        // Sets past the second are not kept but still widen the stride, so the next vertex is
        // found at the right place.
        if (i < 2) out.tex[i] = static_cast<std::int32_t>(out.stride);
        out.stride += 8;
    }
    return true;
}

// Copies the bytes because caller memory need not be aligned for a float, and reading it through a
// float pointer would break the aliasing rules.
float floatAt(const std::uint8_t* at) {
    float f;
    std::memcpy(&f, at, 4);
    return f;
}

/// floor(d) for a finite d well inside 64 bits: a library call per
/// coordinate cost more than the rest of a vertex's decoding.
std::int64_t floorOf(double d) {
    // The cast drops the fraction towards zero, which is one too high for negative fractions: -1.5
    // becomes -1, which is greater than -1.5, so the result is -2. Whole numbers such as -2.0 stay
    // as they are.
    const auto t = static_cast<std::int64_t>(d);
    return static_cast<double>(t) > d ? t - 1 : t;
}

// Turns a coordinate into fixed point with 16 fraction bits, rounded to nearest: 0.5 gives 32768
// and -0.25 gives -16384. NaN is replaced first because clamp would pass it through and its
// conversion to an integer is undefined; infinities are clamped to the limit.
std::int64_t texCoord(float f) {
    const double d =
        std::isnan(f) ? 0.0 : std::clamp(static_cast<double>(f), -raster::kMaxTexCoord, raster::kMaxTexCoord);
    return floorOf(d * 65536.0 + 0.5);
}

/// False when the position is not a finite point within reach.
bool decode(const std::uint8_t* at, const VertexLayout& layout, raster::Vertex& out) {
    const float x = floatAt(at), y = floatAt(at + 4);
    // Written as a negated <= so that NaN, for which each comparison is false, is refused together
    // with infinities and far points. The integer conversions below depend on this bound.
    if (!(std::fabs(x) <= raster::kMaxCoordinate) || !(std::fabs(y) <= raster::kMaxCoordinate)) return false;
    // Positions become sixteenths of a pixel, rounded to nearest: 10.5 gives 168, and 10.53 gives
    // 168.48, which also rounds to 168.
    out.x = floorOf(static_cast<double>(x) * 16.0 + 0.5);
    out.y = floorOf(static_cast<double>(y) * 16.0 + 0.5);
    out.z = raster::depthFromFloat(floatAt(at + 8));
    // A format without diffuse draws opaque white, which leaves a modulated texture unchanged.
    // Channels are split in a, r, g, b order: 0x80FF4020 gives 128, 255, 64, 32.
    std::uint32_t colour = 0xFFFFFFFF;
    if (layout.diffuse >= 0) std::memcpy(&colour, at + layout.diffuse, 4);
    out.colour[0] = colour >> 24;
    out.colour[1] = (colour >> 16) & 0xFF;
    out.colour[2] = (colour >> 8) & 0xFF;
    out.colour[3] = colour & 0xFF;
    for (int i = 0; i < 2; ++i) {
        // A missing set reads as coordinate 0, so a stage that uses it samples one place of the
        // texture over the whole primitive.
        out.u[i] = out.v[i] = 0;
        if (layout.tex[i] >= 0) {
            out.u[i] = texCoord(floatAt(at + layout.tex[i]));
            out.v[i] = texCoord(floatAt(at + layout.tex[i] + 4));
        }
    }
    return true;
}

}  // namespace

Hooks& hooks() { return hookStore(); }
// Puts the default hooks back and drops the rasteriser's kept triangle and shape samples, so that
// one test's hooks and cached samples do not reach the next.
void resetForTests() {
    hookStore() = Hooks{};
    raster::clearSampleCache();
}

gfx::Guid rasteriserGuid() {
    gfx::Guid g;
    const char tag[] = "qel rasteriser 1";
    // The tag has exactly 16 characters, which fill the identifier; its terminator is left out.
    // Callers may hold on to the value for createDevice(), so changing the text makes a different
    // device.
    std::memcpy(g.bytes.data(), tag, 16);
    return g;
}

// These claims have to stay in step with what is drawn: two blend stages match the limit in
// unimplementedState(), and the 16 and 24 bit depths match enumZBufferFormats(). Lines and
// triangles share one set of capabilities.
DeviceDesc rasteriserDesc() {
    DeviceDesc d;
    d.devCaps = kDevCapsFloatTLVertex | kDevCapsDrawPrimTLVertex | kDevCapsHwRasterization;
    PrimitiveCaps p;
    p.miscCaps = kMiscCapsMaskZ | kMiscCapsCullNone | kMiscCapsCullCW | kMiscCapsCullCCW;
    p.rasterCaps = kRasterCapsZTest;
    p.zCmpCaps = p.alphaCmpCaps = 0xFF;
    p.srcBlendCaps = p.destBlendCaps = 0x7FF;
    p.shadeCaps =
        kShadeCapsColorFlatRgb | kShadeCapsColorGouraudRgb | kShadeCapsAlphaFlatBlend | kShadeCapsAlphaGouraudBlend;
    p.textureCaps = kTexCapsAlpha;
    p.textureFilterCaps = kFilterCapsNearest | kFilterCapsLinear | kFilterCapsMinPoint | kFilterCapsMinLinear |
                          kFilterCapsMagPoint | kFilterCapsMagLinear;
    p.textureAddressCaps = kAddressCapsWrap | kAddressCapsMirror | kAddressCapsClamp;
    d.lineCaps = d.triCaps = p;
    d.renderBitDepth = kBitDepth16 | kBitDepth32;
    d.zBufferBitDepth = kBitDepth16 | kBitDepth24;
    d.minTextureWidth = d.minTextureHeight = 1;
    d.maxTextureWidth = d.maxTextureHeight = 2048;
    d.maxTextureAspectRatio = 2048;
    d.maxTextureBlendStages = d.maxSimultaneousTextures = 2;
    d.textureOpCaps = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200;
    d.deviceGuid = rasteriserGuid();
    return d;
}

namespace {

// Both enumDevices() and createDevice() take the list from here, so a device that is offered can
// also be created. A hook replaces the built-in entry and does not add to it.
std::vector<DeviceInfo> devicesOf(const gfx::DirectDraw& directDraw) {
    if (hookStore().devices) return hookStore().devices(directDraw);
    return {DeviceInfo{"Deterministic software rasteriser", "Rasteriser", rasteriserDesc()}};
}

}  // namespace

Result queryDirect3D(const std::shared_ptr<gfx::DirectDraw>& directDraw, std::shared_ptr<Direct3D>& out) {
    // Cleared before the checks, so that a refusal leaves the caller with null and not with an
    // earlier object.
    out.reset();
    if (!directDraw || directDraw->level() != gfx::Level::DirectDraw7 || hookStore().refuseDirect3D) {
        return gfx::kErrNoInterface;
    }
    out = std::make_shared<Direct3D>();
    out->directDraw_ = directDraw;
    return gfx::kOk;
}

Result Direct3D::enumDevices(const std::function<bool(const DeviceInfo&)>& callback) const {
    if (!callback) return gfx::kErrInvalidParams;
    // The callback returns false to stop early. That is the caller's choice and not a failure, so
    // the result is still kOk.
    for (const DeviceInfo& info : devicesOf(*directDraw_)) {
        if (!callback(info)) break;
    }
    return gfx::kOk;
}

Result Direct3D::enumZBufferFormats(const gfx::Guid&,
                                    const std::function<bool(const gfx::PixelFormat&)>& callback) const {
    if (!callback) return gfx::kErrInvalidParams;
    // Offers 24 bits before 16, so a caller that takes the first format gets the finer depth.
    for (const gfx::PixelFormat& f : {gfx::PixelFormat::zBuffer24(), gfx::PixelFormat::zBuffer16()}) {
        if (!callback(f)) break;
    }
    return gfx::kOk;
}

Result Direct3D::createDevice(const gfx::Guid& device, const std::shared_ptr<gfx::Surface>& target,
                              std::shared_ptr<Device>& out) const {
    out.reset();
    if (!target || hookStore().refuseDevice) return gfx::kErrInvalidParams;
    gfx::SurfaceDesc desc;
    target->getSurfaceDesc(desc);
    // The checks go from the surface's purpose to its pixel kind and then to the device
    // identifier. A surface not made for 3D is therefore reported as a bad parameter even when its
    // format would be refused as well.
    if ((desc.caps & gfx::kCaps3DDevice) == 0) return gfx::kErrInvalidParams;
    const gfx::PixelKind k = target->kind();
    if (k != gfx::PixelKind::Rgb565 && k != gfx::PixelKind::Rgb555 && k != gfx::PixelKind::Xrgb8888 &&
        k != gfx::PixelKind::Argb8888) {
        return gfx::kErrInvalidPixelFormat;
    }
    for (const DeviceInfo& info : devicesOf(*directDraw_)) {
        if (!(info.desc.deviceGuid == device)) continue;
        auto state = std::make_unique<DeviceState>();
        state->desc = info.desc;
        state->target = target;
        // The first viewport covers the whole target with depth 0 to 1, so drawing works before
        // setViewport() is called.
        state->viewport = {
            0,    0,   static_cast<std::uint32_t>(target->width()), static_cast<std::uint32_t>(target->height()),
            0.0f, 1.0f};
        setDefaults(*state);
        out.reset(new Device(std::move(state)));
        return gfx::kOk;
    }
    return gfx::kErrNotFound;
}

Device::Device(std::unique_ptr<DeviceState> state) : state_(std::move(state)) {}
// Defined here, where DeviceState is a complete type: destroying the unique_ptr needs its full
// definition.
Device::~Device() = default;

const DeviceDesc& Device::desc() const { return state_->desc; }

Result Device::enumTextureFormats(const std::function<bool(const gfx::PixelFormat&)>& callback) const {
    if (!callback) return gfx::kErrInvalidParams;
    if (hookStore().refuseTextureFormats) return gfx::kErrGeneric;
    for (const gfx::PixelFormat& f :
         {gfx::PixelFormat::argb8888(), gfx::PixelFormat::xrgb8888(), gfx::PixelFormat::argb4444(),
          gfx::PixelFormat::argb1555(), gfx::PixelFormat::rgb565(), gfx::PixelFormat::rgb555()}) {
        if (!callback(f)) break;
    }
    return gfx::kOk;
}

// Takes the rectangle as given, even beyond the target; snapshot() clips it when it is used. The
// state check does not look at the viewport, so changes stays as it is.
Result Device::setViewport(const Viewport& v) {
    if (state_->tracing) record(*state_, "setViewport %u %u %u %u", v.x, v.y, v.width, v.height);
    state_->viewport = v;
    return gfx::kOk;
}

Result Device::getViewport(Viewport& out) const {
    out = state_->viewport;
    return gfx::kOk;
}

Result Device::setTransform(std::uint32_t type, const std::array<float, 16>& matrix) {
    if (state_->tracing) record(*state_, "setTransform %u", type);
    // The type is used directly as an array index, so it must be tested before the store. The
    // trace line comes earlier still, so refused calls are recorded too.
    if (type < kTransformWorld || type > kTransformProjection) return gfx::kErrInvalidParams;
    state_->transforms[type] = matrix;
    return gfx::kOk;
}

// The scene is a flag that draw() insists on; clear() works without it. Scenes do not nest, and a
// second begin is an error that leaves the first one open.
Result Device::beginScene() {
    if (state_->tracing) record(*state_, "beginScene");
    if (state_->inScene) return kErrSceneInScene;
    state_->inScene = true;
    return gfx::kOk;
}

Result Device::endScene() {
    if (state_->tracing) record(*state_, "endScene");
    if (!state_->inScene) return kErrSceneNotInScene;
    state_->inScene = false;
    return gfx::kOk;
}

// Checks the state's number but not its value: a value that cannot be drawn is accepted here and
// reported by the next draw or validateDevice(). The counter rises even when the value is the
// same, which costs one extra check at the next draw.
Result Device::setRenderState(std::uint32_t state, std::uint32_t value) {
    if (state_->tracing) record(*state_, "setRenderState %u %u", state, value);
    if (state >= kRenderStateCount) return gfx::kErrInvalidParams;
    state_->renderStates[state] = value;
    ++state_->changes;
    return gfx::kOk;
}

std::uint32_t Device::renderState(std::uint32_t state) const {
    // An unknown number reads as 0, which a caller cannot tell from a state that is set to 0.
    return state < kRenderStateCount ? state_->renderStates[state] : 0;
}

Result Device::setTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
    if (state_->tracing) record(*state_, "setTextureStageState %u %u %u", stage, state, value);
    if (stage >= kStageCount || state >= kStageStateCount) return gfx::kErrInvalidParams;
    state_->stageStates[stage][state] = value;
    ++state_->changes;
    return gfx::kOk;
}

std::uint32_t Device::textureStageState(std::uint32_t stage, std::uint32_t state) const {
    return stage < kStageCount && state < kStageStateCount ? state_->stageStates[stage][state] : 0;
}

Result Device::setTexture(std::uint32_t stage, const std::shared_ptr<gfx::Surface>& texture) {
    if (state_->tracing) record(*state_, "setTexture %u %s", stage, texture ? "texture" : "null");
    if (stage >= kStageCount) return gfx::kErrInvalidParams;
    // A surface's pixel kind is fixed, and the check asks only whether a
    // texture is bound and whether its kind is drawn: another texture of a
    // drawn kind in place of one (a map's tiles) changes nothing checked.
    const std::shared_ptr<gfx::Surface>& bound = state_->textures[stage];
    if (bound != texture &&
        (!bound || !texture || implementedTextureKind(bound->kind()) != implementedTextureKind(texture->kind())))
        ++state_->changes;
    // bound refers to this slot, so the comparison must come before the assignment. Afterwards the
    // two would be equal, and a change that matters to the check would go uncounted.
    state_->textures[stage] = texture;
    return gfx::kOk;
}

Result Device::validateDevice(std::uint32_t* passes) const {
    // Runs the check afresh and leaves the cached answer of draws alone. The hook is asked only
    // when the state itself can be drawn, and its refusal affects this call, not later draws.
    const bool ok = unimplementedState(*state_) == nullptr &&
                    !(hookStore().refuseValidation && hookStore().refuseValidation(*this));
    if (state_->tracing) record(*state_, "validateDevice %s", ok ? "ok" : "refused");
    // The pointer is optional. A drawable state needs one pass, since both stages are worked out
    // together for each pixel.
    if (passes != nullptr) *passes = ok ? 1 : 0;
    return ok ? gfx::kOk : kErrUnsupportedState;
}

namespace {

/// The draw state of the device, or false when it cannot draw now. The
/// depth buffer's pixels are left to the caller (s.depth null): it asks
/// for them only where a draw needs them.
bool snapshot(DeviceState& d, raster::State& s, std::shared_ptr<gfx::Surface>& depthSurface) {
    gfx::Surface& target = *d.target;
    // Tested before the pixels are asked for. Callers test isLost() again after a false result, to
    // tell a lost target from a viewport that leaves nothing to draw.
    if (target.isLost()) return false;
    s.target = target.rawPixels();
    s.targetPitch = target.rawPitch();
    s.targetKind = target.kind();
    const auto& rs = d.renderStates;
    s.zEnable = rs[kRsZEnable] != 0;
    depthSurface.reset();
    // A missing or lost depth buffer leaves depthSurface null. Draws then go on without a depth
    // test, while a depth clear is refused.
    if (std::shared_ptr<gfx::Surface> z = target.attachedZBuffer(); z && !z->isLost()) {
        s.depthPitch = z->rawPitch();
        s.depthKind = z->kind();
        depthSurface = std::move(z);
    }
    const gfx::Rect bounds{0, 0, target.width(), target.height()};
    const Viewport& v = d.viewport;
    // Added in 64 bits because the 32-bit sum could wrap. Each edge is then limited to the target,
    // so the casts fit: on a target 640 wide, x 600 with width 100 gives right 700, cut to 640. A
    // viewport starting beyond the edge becomes empty.
    const std::int64_t right = std::int64_t{v.x} + v.width, bottom = std::int64_t{v.y} + v.height;
    s.scissor = {static_cast<std::int32_t>(std::min<std::int64_t>(v.x, bounds.right)),
                 static_cast<std::int32_t>(std::min<std::int64_t>(v.y, bounds.bottom)),
                 static_cast<std::int32_t>(std::min<std::int64_t>(right, bounds.right)),
                 static_cast<std::int32_t>(std::min<std::int64_t>(bottom, bounds.bottom))};
    s.zWrite = rs[kRsZWriteEnable] != 0;
    s.zFunc = rs[kRsZFunc];
    s.alphaTest = rs[kRsAlphaTestEnable] != 0;
    s.alphaFunc = rs[kRsAlphaFunc];
    // Cut to eight bits, the range of the alpha it is compared with.
    s.alphaRef = rs[kRsAlphaRef] & 0xFF;
    s.blend = rs[kRsAlphaBlendEnable] != 0;
    s.srcBlend = rs[kRsSrcBlend];
    s.destBlend = rs[kRsDestBlend];
    s.flat = rs[kRsShadeMode] == kShadeFlat;
    s.cullMode = rs[kRsCullMode];
    s.lastPixel = rs[kRsLastPixel] != 0;
    s.textureFactor = rs[kRsTextureFactor];
    s.activeStages = 0;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto& st = d.stageStates[i];
        // Leaves activeStages at the number copied so far. With stage 0 disabled it is 0, and the
        // diffuse colour is drawn alone.
        if (st[kTssColorOp] == kTopDisable) break;
        raster::Stage& out = s.stages[i];
        out.colorOp = st[kTssColorOp];
        out.colorArg1 = st[kTssColorArg1];
        out.colorArg2 = st[kTssColorArg2];
        out.alphaOp = st[kTssAlphaOp];
        out.alphaArg1 = st[kTssAlphaArg1];
        out.alphaArg2 = st[kTssAlphaArg2];
        out.texCoordIndex = st[kTssTexCoordIndex];
        out.addressU = st[kTssAddressU];
        out.addressV = st[kTssAddressV];
        out.magFilter = st[kTssMagFilter];
        out.minFilter = st[kTssMinFilter];
        out.hasTexture = false;
        // A lost texture, or one that is the target itself, counts as unbound, so a draw does not
        // sample the pixels it is writing. The stage then reads opaque white.
        if (const std::shared_ptr<gfx::Surface>& t = d.textures[i]; t && !t->isLost() && t.get() != &target) {
            out.hasTexture = true;
            // The stamp takes part in the keys of the rasteriser's kept samples, so samples taken
            // from older content are not matched once the stamp differs.
            out.texture = {t->readPixels(), t->rawPitch(), t->width(), t->height(), t->kind(), t->contentStamp()};
        }
        s.activeStages = static_cast<int>(i) + 1;
    }
    return s.target != nullptr && s.scissor.left < s.scissor.right && s.scissor.top < s.scissor.bottom;
}

/// compare() holding for every depth from least to most against stored.
bool passesAll(std::uint32_t func, std::int64_t least, std::int64_t most, std::int64_t stored) {
    switch (func) {
        case kCmpNever:
            return false;
        case kCmpLess:
            return most < stored;
        case kCmpEqual:
            return least == stored && most == stored;
        case kCmpLessEqual:
            return most <= stored;
        case kCmpGreater:
            return least > stored;
        case kCmpNotEqual:
            return stored < least || stored > most;
        case kCmpGreaterEqual:
            return least >= stored;
        default:
            return true;
    }
}

/// Gives the draw the depth buffer's pixels when its depth test needs them.
/// A draw that writes no depth, over pixels a pending clear holds at one
/// depth that every depth of the draw passes against, tests nothing: it is
/// drawn without the test, and the clear stays pending. Every pixel a
/// primitive reaches lies within a pixel of its vertices, and every depth
/// it draws between its vertices' least and most.
template <class Index>
void attachDepth(raster::State& s, gfx::Surface* z, const std::uint8_t* bytes, const VertexLayout& layout,
                 std::uint32_t count, const Index& index) {
    // s.depth stays null, which is how the rasteriser knows to skip the test.
    if (z == nullptr || !s.zEnable) return;
    // A draw that writes depth needs the real pixels in any case, so the search for a shortcut is
    // limited to draws that leave depth alone.
    if (!s.zWrite && count > 0) {
        float left = 0, top = 0, right = 0, bottom = 0;
        std::int64_t least = 0, most = 0;
        bool any = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* at = bytes + static_cast<std::size_t>(index(i)) * layout.stride;
            const float x = floatAt(at), y = floatAt(at + 4);
            // Vertices the draw refuses leave their primitives out.
            if (!(std::fabs(x) <= raster::kMaxCoordinate) || !(std::fabs(y) <= raster::kMaxCoordinate)) continue;
            // Converted to the buffer's own precision, as shade() does before it compares; the
            // pending value is kept in the same units.
            const std::int64_t depth = raster::storedDepth(s.depthKind, raster::depthFromFloat(floatAt(at + 8)));
            if (!any) {
                left = right = x;
                top = bottom = y;
                least = most = depth;
                any = true;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            least = std::min(least, depth);
            most = std::max(most, depth);
        }
        // One pixel of margin on each side, with right and bottom exclusive: x from 10.3 to 20.7
        // gives 9 to 22, so pixels 9 to 21. The margin covers points and lines, which round to the
        // nearest pixel: 20.7 lands on 21.
        const gfx::Rect reach{std::max(static_cast<std::int32_t>(std::floor(left)) - 1, s.scissor.left),
                              std::max(static_cast<std::int32_t>(std::floor(top)) - 1, s.scissor.top),
                              std::min(static_cast<std::int32_t>(std::floor(right)) + 2, s.scissor.right),
                              std::min(static_cast<std::int32_t>(std::floor(bottom)) + 2, s.scissor.bottom)};
        std::uint32_t stored = 0;
        // No usable vertex, or none near the scissor, means that no pixel will be drawn, so the
        // buffer need not be fetched.
        if (!any || reach.empty()) return;
        if (z->pendingFillOver(reach, stored) && passesAll(s.zFunc, least, most, stored)) return;
    }
    // Fetched last, once the test or a write is known to need the pixels.
    s.depth = z->rawPixels();
}

/// A vertex decoded once for every primitive that shares it: strips and
/// fans hand most vertices to two or three triangles.
struct Decoded {
    raster::Vertex vertex;
    // False until decode() accepts the position; a primitive with such a vertex is left out while
    // its neighbours are still drawn.
    bool ok = false;
};

/// Strips and fans this short go to the rasteriser whole (a map tile's
/// half is a strip of five), which may fill them as one shape.
constexpr std::uint32_t kShapeVertices = 8;

// Expects at most kShapeVertices vertices: eight give six triangles, the size of the array. The
// triangles hold pointers into all, which therefore has to live until drawTriangles() returns.
template <class Decode>
void drawShape(const raster::State& s, std::uint32_t count, const Decode& decoded, bool fan) {
    Decoded all[kShapeVertices];
    for (std::uint32_t i = 0; i < count; ++i) all[i] = decoded(i);
    raster::TriangleCorners triangles[kShapeVertices - 2];
    std::size_t n = 0;
    for (std::uint32_t i = 0; i + 2 < count; ++i) {
        const Decoded& p = fan ? all[0] : all[i];
        const Decoded& q = all[i + 1];
        const Decoded& r = all[i + 2];
        // The parity comes from the vertex number and not from n, so leaving out one triangle does
        // not flip the winding of those after it. A fan keeps one winding throughout.
        if (p.ok && q.ok && r.ok) triangles[n++] = {&p.vertex, &q.vertex, &r.vertex, !fan && (i & 1) != 0};
    }
    raster::drawTriangles(s, triangles, n);
}

/// Draws the primitives over vertex number k = index(i).
template <class Index>
Result draw(DeviceState& d, std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t vertexCount,
            std::uint32_t count, const Index& index) {
    VertexLayout layout;
    if (!layoutOf(fvf, layout)) return kErrInvalidVertexFormat;
    if (!d.inScene) return kErrSceneNotInScene;
    if (vertices == nullptr && count > 0) return gfx::kErrInvalidParams;
    // The costly state check runs once after a change, and a run of draws under the same state
    // reuses its answer, whether that is yes or no.
    if (d.checkedAt != d.changes) {
        d.implemented = unimplementedState(d) == nullptr;
        d.checkedAt = d.changes;
    }
    if (!d.implemented) return kErrUnsupportedState;
    // Checked for the whole list before a pixel is touched, so a bad index does not leave a
    // half-drawn result. Trailing indices that complete no primitive are checked as well.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (index(i) >= vertexCount) return kErrInvalidIndex;
    }
    raster::State s;
    std::shared_ptr<gfx::Surface> depthSurface;
    // A viewport that leaves nothing to draw is a success with no effect; a lost target is an
    // error.
    if (!snapshot(d, s, depthSurface)) return d.target->isLost() ? gfx::kErrSurfaceLost : gfx::kOk;
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    // Has to follow snapshot(), which sets the scissor, depth kind and depth flags used here.
    // depthSurface stays in scope to the end, keeping alive the pixels that s.depth may point to.
    attachDepth(s, depthSurface.get(), bytes, layout, count, index);
    auto vertex = [&](std::uint32_t i, raster::Vertex& out) {
        // The index is widened before the multiplication, so a large vertex number does not wrap
        // at 32 bits.
        return decode(bytes + static_cast<std::size_t>(index(i)) * layout.stride, layout, out);
    };
    auto decoded = [&](std::uint32_t i) {
        Decoded v;
        v.ok = vertex(i, v.vertex);
        return v;
    };
    raster::Vertex a, b, c;
    switch (type) {
        case kPointList:
            for (std::uint32_t i = 0; i < count; ++i) {
                if (vertex(i, a)) raster::drawPoint(s, a);
            }
            break;
        case kLineList:
        case kLineStrip: {
            const std::uint32_t step = type == kLineList ? 2 : 1;
            // Written as i + 1 < count because count - 1 would wrap to a huge number at 0. Five
            // vertices give four lines as a strip and two as a list, where the fifth is ignored.
            for (std::uint32_t i = 0; i + 1 < count; i += step) {
                if (vertex(i, a) && vertex(i + 1, b)) raster::drawLine(s, a, b);
            }
            break;
        }
        case kTriangleList:
            // One or two vertices left over at the end form no triangle and are ignored.
            for (std::uint32_t i = 0; i + 2 < count; i += 3) {
                if (vertex(i, a) && vertex(i + 1, b) && vertex(i + 2, c)) raster::drawTriangle(s, a, b, c, false);
            }
            break;
        case kTriangleStrip: {
            if (count < 3) break;
            if (count <= kShapeVertices) {
                drawShape(s, count, decoded, false);
                break;
            }
            // The last three vertices, oldest first.
            Decoded window[3] = {decoded(0), decoded(1), {}};
            for (std::uint32_t i = 0; i + 2 < count; ++i) {
                window[(i + 2) % 3] = decoded(i + 2);
                const Decoded &p = window[i % 3], &q = window[(i + 1) % 3], &r = window[(i + 2) % 3];
                if (p.ok && q.ok && r.ok) raster::drawTriangle(s, p.vertex, q.vertex, r.vertex, (i & 1) != 0);
            }
            break;
        }
        case kTriangleFan: {
            if (count < 3) break;
            if (count <= kShapeVertices) {
                drawShape(s, count, decoded, true);
                break;
            }
            // The hub is shared by all the triangles, so one that was refused leaves the whole fan
            // undrawn.
            const Decoded hub = decoded(0);
            Decoded previous = decoded(1);
            for (std::uint32_t i = 1; i + 1 < count; ++i) {
                const Decoded next = decoded(i + 1);
                if (hub.ok && previous.ok && next.ok)
                    raster::drawTriangle(s, hub.vertex, previous.vertex, next.vertex, false);
                // Moves on even when next was refused, so a bad rim vertex removes the two
                // triangles that touch it and no others.
                previous = next;
            }
            break;
        }
        default:
            // An unknown type is noticed last, after the format, scene, state and index checks, so
            // any of their errors is returned in its place.
            return gfx::kErrInvalidParams;
    }
    return gfx::kOk;
}

}  // namespace

Result Device::drawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t count,
                             std::uint32_t) {
    if (state_->tracing) record(*state_, "drawPrimitive %u %u %u", type, fvf, count);
    // Vertices are used in order, so the index is the identity, and the vertex count equals the
    // draw count, which makes the range check pass.
    return draw(*state_, type, fvf, vertices, count, count, [](std::uint32_t i) { return i; });
}

Result Device::drawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                    std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                                    std::uint32_t) {
    if (state_->tracing) record(*state_, "drawIndexedPrimitive %u %u %u %u", type, fvf, vertexCount, indexCount);
    // Tested here because draw() calls the lambda below, which reads the array, already in its
    // range check.
    if (indices == nullptr && indexCount > 0) return gfx::kErrInvalidParams;
    return draw(*state_, type, fvf, vertices, vertexCount, indexCount,
                [indices](std::uint32_t i) { return std::uint32_t{indices[i]}; });
}

// Fills the given rectangles, or the whole viewport when count is 0, each cut to the viewport and
// the target. Colour is written at once, while depth is handed to the surface as a pending fill.
// No open scene is needed.
Result Device::clear(std::uint32_t count, const gfx::Rect* rects, std::uint32_t flags, std::uint32_t colour, float z,
                     std::uint32_t) {
    if (state_->tracing) record(*state_, "clear %u %u %08X", count, flags, colour);
    if (count > 0 && rects == nullptr) return gfx::kErrInvalidParams;
    raster::State s;
    std::shared_ptr<gfx::Surface> depthSurface;
    if (!snapshot(*state_, s, depthSurface)) return state_->target->isLost() ? gfx::kErrSurfaceLost : gfx::kOk;
    // Refused before anything is filled, so a call asking for both colour and depth does not clear
    // the colour and then fail.
    if ((flags & kClearZBuffer) && !depthSurface) return gfx::kErrInvalidParams;
    const std::int64_t depth = raster::depthFromFloat(z);
    // Depth clears wait until something needs the pixels: the next clear of
    // the same pixels, or a draw whose test the cleared depth decides, makes
    // the writing unneeded.
    const auto depthValue = static_cast<std::uint32_t>(raster::storedDepth(s.depthKind, depth));
    auto one = [&](const gfx::Rect& wanted) {
        const gfx::Rect r{std::max(wanted.left, s.scissor.left), std::max(wanted.top, s.scissor.top),
                          std::min(wanted.right, s.scissor.right), std::min(wanted.bottom, s.scissor.bottom)};
        // A rectangle wholly outside the viewport is skipped, and the rest of the list still goes
        // ahead.
        if (r.empty()) return;
        if (flags & kClearTarget) raster::clearColour(s, r, colour);
        if (flags & kClearZBuffer) depthSurface->fillLater({r.left, r.top, r.right, r.bottom}, depthValue);
    };
    if (count == 0) one(s.scissor);
    for (std::uint32_t i = 0; i < count; ++i) one(rects[i]);
    return gfx::kOk;
}

void Device::setTracing(bool on) { state_->tracing = on; }
// Returns the live list and not a copy: later traced calls add to it and clearTrace() empties it,
// so a caller that needs to keep the lines has to copy them.
const std::vector<std::string>& Device::trace() const { return state_->trace; }
void Device::clearTrace() { state_->trace.clear(); }

}  // namespace platform::gfx3d
