#include "game/entity/LinkHack.h"

#include "game/entity/EntityFieldTable.h"
#include "game/entity/RecycledStorage.h"
#include "game/world/World.h"

namespace {

const std::vector<String>& choices() {
    static const std::vector<String> list{String("op1"), String("op2"), String("op3")};
    return list;
}

}  // namespace

void LinkHack::TestClass::describeFields(EntityStream& stream) {
    stream.beginSection("struct");
    stream.transferInt("test", test, 13, KindInt, 2);
}

Entity* LinkHack::ClassTypeLinkHack::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String LinkHack::ClassTypeLinkHack::getClassName() { return String("LinkHack"); }
std::int32_t LinkHack::ClassTypeLinkHack::getClassFlags() { return 0; }

LinkHack::ClassTypeLinkHack& LinkHack::classType() {
    static ClassTypeLinkHack type;
    return type;
}

void* LinkHack::operator new(std::size_t size) { return RecycledStorage<LinkHack>::allocate(size); }

void LinkHack::operator delete(void* memory, std::size_t size) noexcept {
    RecycledStorage<LinkHack>::release(memory, size);
}

LinkHack* LinkHack::createUnregistered() { return createOfClass<LinkHack>(classType(), false); }

LinkHack* LinkHack::createRegistered() { return createOfClass<LinkHack>(classType(), true); }

void LinkHack::initDefaults() {
    Entity::initDefaults();
    test = 5;
    secondTest = 0;
    rtest = 4.03f;
    ctest = ColorVector::red;
    sgtest = TintEntry{ColorVector::white, 1.0f, 0.5f};
    // Shared texts: setting the defaults of a new entity allocates nothing.
    static const String stringTest("string test");
    sttest = stringTest;
    sprtest = String();
    lsttest = choices().front();
}

void LinkHack::describeFields(EntityStream& stream) {
    stream.transferStruct("structTest", &structTest, false);
    stream.transferChoice("lsttest", lsttest, "op2", choices(), 100, 2);
    stream.transferInt("test", test, 10, KindInt, 3);
    stream.transferBool("btest", btest, true, KindBool, 3);
    stream.transferFloat("rtest", rtest, 3.5f, KindFloat, 2);
    stream.beginSection("testgropu");
    stream.transferColor("ctest", ctest, ColorVector::white, 2);
    stream.transferTint("sgtest", sgtest, TintEntry(), 2);
    stream.transferText("sttest", sttest, "def", 2);
    stream.transferSpritePath("sprtest", sprtest, "", 2);
    stream.transferInventoryList("invtest", invtest, {}, 2);
    stream.transferFrame("frameTest", frameTest, Transform(), 0);
    stream.transferRect("r2Test", r2Test, Rect(), 0);
    stream.transferPlayer("player", player, PlayerSelection{PlayerSelection::One, 0}, KindPlayer, 2);
    stream.transferQualifiedNumber("qualifiedNumber", qualifiedNumber, QualifiedNumber(), KindQualifiedNumber, 2);
    stream.transferEntityList("invlinks", invlinks, {}, 0);
}

// The tables say what the describeFields above say, entry for entry.

const EntityFieldTable* LinkHack::TestClass::fieldTable() const {
    static const EntityFieldTable table = [] {
        EntityFieldTable made(true);
        made.addHeading();
        made.add<&TestClass::test>("test", FieldCodec::Int, KindInt, 2, 13);
        return made;
    }();
    return &table;
}

const EntityFieldTable* LinkHack::fieldTable() const {
    static const EntityFieldTable table = [] {
        EntityFieldTable made(true);
        made.addStruct<&LinkHack::structTest>("structTest", *TestClass().fieldTable());
        made.addText<&LinkHack::lsttest>("lsttest", KindChoice, 2, "op2");
        made.add<&LinkHack::test>("test", FieldCodec::Int, KindInt, 3, 10);
        made.add<&LinkHack::btest>("btest", FieldCodec::Bool, KindBool, 3, true);
        made.add<&LinkHack::rtest>("rtest", FieldCodec::Float, KindFloat, 2, 3.5f);
        made.addHeading();
        made.add<&LinkHack::ctest>("ctest", FieldCodec::Color, KindColor, 2, ColorVector::white);
        made.add<&LinkHack::sgtest>("sgtest", FieldCodec::Tint, KindTint, 2, TintEntry());
        made.addText<&LinkHack::sttest>("sttest", KindText, 2, "def");
        made.addText<&LinkHack::sprtest>("sprtest", KindSpritePath, 2, "");
        made.add<&LinkHack::invtest>("invtest", FieldCodec::InventoryList, KindInventoryList, 2, {});
        made.add<&LinkHack::frameTest>("frameTest", FieldCodec::Frame, KindFrame, 0, Transform());
        made.add<&LinkHack::r2Test>("r2Test", FieldCodec::Rect, KindRect, 0, Rect());
        made.add<&LinkHack::player>("player", FieldCodec::Player, KindPlayer, 2,
                                    PlayerSelection{PlayerSelection::One, 0});
        made.add<&LinkHack::qualifiedNumber>("qualifiedNumber", FieldCodec::QualifiedNumber, KindQualifiedNumber, 2,
                                             QualifiedNumber());
        made.add<&LinkHack::invlinks>("invlinks", FieldCodec::EntityList, KindEntityList, 0, {});
        return made;
    }();
    return &table;
}
