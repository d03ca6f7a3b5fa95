#pragma once
// An object whose fields are saved, edited, checksummed or printed through
// the entity streams: it names its fields once, in describeFields, by calling
// one transfer of the EntityStream it is given per field. The drivers run
// that field list in one mode each: apply an edited value, describe the
// fields to an editor, read or write an "<esh>" block, write the values
// alone, or print them as a text table.

#include <cstdint>
#include <vector>

class BIStream;
class BOStream;
class Entity;
class EntityStream;
class TOStream;
struct ToolBarParam;

class EntityStreamStruct {
public:
    virtual ~EntityStreamStruct() = default;

    /// The field list; the default has no fields.
    virtual void describeFields(EntityStream& stream);
    /// Extra binary data beside the fields (the "esbin" record).
    virtual void writeTagged(BOStream& out);
    /// Reads what writeTagged wrote; must accept an empty stream.
    virtual void readTagged(BIStream& in);
    /// The entity this object is, or null: every block names the entity it belongs to.
    virtual const Entity* streamedEntity() const { return nullptr; }

    /// Sets the field at the index (in the numbering describe gives) from
    /// the new value; its value before goes into previous.
    void applyProperty(std::int32_t index, const ToolBarParam& newValue, ToolBarParam& previous, bool levelEditor);
    /// One property record per field that the editor shows.
    void describe(std::vector<ToolBarParam>& list, bool levelEditor);
    /// Reads an "<esh>" block; false when the stream failed.
    bool readStream(BIStream& in, bool deep);
    /// Writes an "<esh>" block; false when the stream failed.
    bool writeStream(BOStream& out, bool deep);
    /// Prints one row of the columns switched on in the mask (the names with header).
    bool dumpText(TOStream& out, const std::vector<std::uint8_t>& mask, bool header);
    /// Switches one print column on or off.
    void toggleDumpColumn(std::vector<std::uint8_t>& mask, std::int32_t index);
    /// One check-box record per printable field; every column switched off.
    void listDumpColumns(std::vector<ToolBarParam>& list, std::vector<std::uint8_t>& mask);
    /// Writes the "esbin" record from writeTagged.
    void writeTaggedBlock(EntityStream& stream);
    /// Reads the "esbin" record into readTagged (an empty stream without one).
    void readTaggedBlock(EntityStream& stream);
};
