/*
 * Implements an entity whose fields pass through the entity stream one value kind at a time. The
 * class type makes the objects, initDefaults gives them their starting values, and describeFields
 * names each streamed field with its key and a default. Several starting values differ on
 * purpose-neutral terms from those stream defaults, so the two sets must be read separately.
 */
#include "game/entity/LinkHack.h"

#include "game/world/World.h"

namespace {

// Built on the first call and shared afterwards; initDefaults relies on the list not being empty.
const std::vector<String>& choices() {
    static const std::vector<String> list{String("op1"), String("op2"), String("op3")};
    return list;
}

}  // namespace

void LinkHack::TestClass::describeFields(EntityStream& stream) {
    // The section is opened first because the field below has the same key, "test", as one of the
    // outer entity's fields.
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

LinkHack* LinkHack::createUnregistered() { return createOfClass<LinkHack>(classType(), false); }

LinkHack* LinkHack::createRegistered() { return createOfClass<LinkHack>(classType(), true); }

void LinkHack::initDefaults() {
    Entity::initDefaults();
    // The stream default for this field is 10, so a new entity does not hold the default value.
    test = 5;
    secondTest = 0;
    rtest = 4.03f;
    ctest = ColorVector::red;
    sgtest = TintEntry{ColorVector::white, 1.0f, 0.5f};
    // Shared texts: setting the defaults of a new entity allocates nothing.
    static const String stringTest("string test");
    // The static text is built once, on the first call, and assigned from then on.
    sttest = stringTest;
    sprtest = String();
    // This is "op1", while the stream default is "op2".
    lsttest = choices().front();
}

void LinkHack::describeFields(EntityStream& stream) {
    // The nested structure describes itself through its own describeFields.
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
