/*
 * Converts a project to and from JSON text, driven by one table of fields per record that both
 * directions walk. Reading checks depth and numbers while parsing, then fills the records
 * recursively, choosing a conversion by each field's C++ type; keys that no table lists are kept
 * in the record's extra. Writing builds a JSON tree from the same tables, adds the extras, and
 * prints the tree with its own emitter so that it controls how numbers look. Nothing is shared
 * between calls, and a record needs both a table and an extra member to take part.
 */
#include "project_json.h"

#include <charconv>
#include <cmath>
#include <tuple>

namespace ruvo {

namespace {

// Deeper than any document this program writes; the bound keeps a hostile
// file from exhausting the stack of the recursive writer.
constexpr int kMaxDepth = 128;

// One table entry: the JSON key and the struct member it stands for. The key is a view, so it must
// come from a string literal or other text that outlives the table.
template <class Pointer> struct Member {
    std::string_view key;
    Pointer pointer;
};
// Lets an entry be written without template arguments: Pointer is deduced from the second value,
// and the literal then initialises the string_view.
template <class Pointer> Member(const char*, Pointer) -> Member<Pointer>;

// The constant "type" key that tells the two item kinds apart.
struct TypeTag {
    // There is no member pointer here because the record's C++ type already says which kind it is;
    // the value is written as a constant and not stored on reading.
    std::string_view value;
};

// Tells the codec which fields may be missing from the file: an empty optional is written as no
// key at all, and a missing key is read back as empty.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// The message is one sentence, so `expected` has to be a noun phrase with its article: key "x"
// with "un número" gives "el campo «x» no es un número".
[[noreturn]] void fail(std::string_view key, std::string_view expected) {
    throw ProjectFormatError("el campo «" + std::string(key) + "» no es " + std::string(expected));
}

// Every record's fields in file order, and the conversions of each field type.
// A struct, so that all overloads see each other regardless of order.
struct Codec {
    // The pointer parameter only selects the overload; callers pass null and it is not
    // dereferenced. Entries are written in the order they stand in. A member left out of its table
    // is not saved, and its key in a file would go to extra as unknown.
    static auto fields(Transform*) {
        return std::tuple{Member{"x", &Transform::x}, Member{"y", &Transform::y},
                          Member{"scale", &Transform::scale},
                          Member{"rotation", &Transform::rotation},
                          Member{"opacity", &Transform::opacity}};
    }
    static auto fields(Speed*) {
        return std::tuple{Member{"kind", &Speed::kind}, Member{"rate", &Speed::rate}};
    }
    static auto fields(Effect*) {
        return std::tuple{Member{"id", &Effect::id}, Member{"params", &Effect::params}};
    }
    static auto fields(Filter*) {
        return std::tuple{Member{"id", &Filter::id}, Member{"intensity", &Filter::intensity}};
    }
    static auto fields(Adjust*) {
        return std::tuple{Member{"brightness", &Adjust::brightness},
                          Member{"contrast", &Adjust::contrast},
                          Member{"saturation", &Adjust::saturation},
                          Member{"temperature", &Adjust::temperature},
                          Member{"tint", &Adjust::tint},
                          Member{"vignette", &Adjust::vignette}};
    }
    static auto fields(TimedLook*) {
        return std::tuple{Member{"id", &TimedLook::id}, Member{"duration", &TimedLook::duration}};
    }
    static auto fields(MediaItem*) {
        // The tag's text must match the one the Item reader compares with, or items written here
        // could not be read back.
        return std::tuple{Member{"id", &MediaItem::id},
                          TypeTag{"media"},
                          Member{"mediaId", &MediaItem::mediaId},
                          Member{"start", &MediaItem::start},
                          Member{"duration", &MediaItem::duration},
                          Member{"in", &MediaItem::in},
                          Member{"speed", &MediaItem::speed},
                          Member{"reverse", &MediaItem::reverse},
                          Member{"volume", &MediaItem::volume},
                          Member{"fadeIn", &MediaItem::fadeIn},
                          Member{"fadeOut", &MediaItem::fadeOut},
                          Member{"transform", &MediaItem::transform},
                          Member{"keyframes", &MediaItem::keyframes},
                          Member{"effects", &MediaItem::effects},
                          Member{"filter", &MediaItem::filter},
                          Member{"adjust", &MediaItem::adjust},
                          Member{"animIn", &MediaItem::animIn},
                          Member{"animOut", &MediaItem::animOut},
                          Member{"transitionOut", &MediaItem::transitionOut},
                          Member{"freeze", &MediaItem::freeze},
                          Member{"flip", &MediaItem::flip}};
    }
    static auto fields(Stroke*) {
        return std::tuple{Member{"color", &Stroke::color}, Member{"width", &Stroke::width}};
    }
    static auto fields(TextBox*) {
        return std::tuple{Member{"color", &TextBox::color}, Member{"radius", &TextBox::radius},
                          Member{"padding", &TextBox::padding}};
    }
    static auto fields(TextShadow*) {
        return std::tuple{Member{"color", &TextShadow::color}, Member{"blur", &TextShadow::blur},
                          Member{"x", &TextShadow::x}, Member{"y", &TextShadow::y}};
    }
    static auto fields(Highlight*) {
        return std::tuple{Member{"color", &Highlight::color}, Member{"mode", &Highlight::mode}};
    }
    static auto fields(TextStyle*) {
        return std::tuple{
            Member{"font", &TextStyle::font},      Member{"size", &TextStyle::size},
            Member{"color", &TextStyle::color},    Member{"stroke", &TextStyle::stroke},
            Member{"align", &TextStyle::align},    Member{"bold", &TextStyle::bold},
            Member{"italic", &TextStyle::italic},  Member{"background", &TextStyle::background},
            Member{"shadow", &TextStyle::shadow},  Member{"highlight", &TextStyle::highlight},
            Member{"sticker", &TextStyle::sticker}};
    }
    static auto fields(WordSource*) {
        return std::tuple{Member{"item", &WordSource::item}, Member{"media", &WordSource::media},
                          Member{"start", &WordSource::start}, Member{"end", &WordSource::end}};
    }
    static auto fields(Word*) {
        return std::tuple{Member{"text", &Word::text}, Member{"start", &Word::start},
                          Member{"end", &Word::end}, Member{"source", &Word::source}};
    }
    static auto fields(TextItem*) {
        return std::tuple{Member{"id", &TextItem::id},
                          TypeTag{"text"},
                          Member{"text", &TextItem::text},
                          Member{"isSubtitle", &TextItem::isSubtitle},
                          Member{"start", &TextItem::start},
                          Member{"duration", &TextItem::duration},
                          Member{"style", &TextItem::style},
                          Member{"transform", &TextItem::transform},
                          Member{"keyframes", &TextItem::keyframes},
                          Member{"words", &TextItem::words},
                          Member{"animIn", &TextItem::animIn},
                          Member{"animOut", &TextItem::animOut}};
    }
    static auto fields(Track*) {
        return std::tuple{Member{"id", &Track::id},
                          Member{"kind", &Track::kind},
                          Member{"subtitles", &Track::subtitles},
                          Member{"muted", &Track::muted},
                          Member{"locked", &Track::locked},
                          Member{"hidden", &Track::hidden},
                          Member{"items", &Track::items}};
    }
    static auto fields(MediaAsset*) {
        return std::tuple{Member{"id", &MediaAsset::id},
                          Member{"kind", &MediaAsset::kind},
                          Member{"path", &MediaAsset::path},
                          Member{"sha256", &MediaAsset::sha256},
                          Member{"durationUs", &MediaAsset::durationUs},
                          Member{"width", &MediaAsset::width},
                          Member{"height", &MediaAsset::height},
                          Member{"codec", &MediaAsset::codec},
                          Member{"hasAudio", &MediaAsset::hasAudio},
                          Member{"thumb", &MediaAsset::thumb},
                          Member{"strip", &MediaAsset::strip}};
    }
    static auto fields(Background*) {
        return std::tuple{Member{"kind", &Background::kind}, Member{"color", &Background::color},
                          Member{"amount", &Background::amount}};
    }
    static auto fields(Canvas*) {
        return std::tuple{Member{"width", &Canvas::width}, Member{"height", &Canvas::height},
                          Member{"fps", &Canvas::fps}, Member{"background", &Canvas::background}};
    }
    static auto fields(Project*) {
        // The root table: both public project functions start from this record and reach the
        // others through its canvas, media and tracks.
        return std::tuple{Member{"id", &Project::id},
                          Member{"schemaVersion", &Project::schemaVersion},
                          Member{"name", &Project::name},
                          Member{"canvas", &Project::canvas},
                          Member{"media", &Project::media},
                          Member{"tracks", &Project::tracks},
                          Member{"createdAt", &Project::createdAt},
                          Member{"updatedAt", &Project::updatedAt}};
    }

    // Reading. `key` names the field in the error of a wrong type.
    static void read(const Json& j, std::string_view key, double& out) {
        // Integers must pass as well as floats, since the writer prints 1.0 as 1.
        if (!j.is_number()) fail(key, "un número");
        out = j.get<double>();
    }
    static void read(const Json& j, std::string_view key, int& out) {
        // Read as a double first, so that 30 and 30.0 both give 30.
        double value = 0;
        read(j, key, value);
        // 29.97 fails the first test. The second keeps the value within a 32-bit int, as casting a
        // double that does not fit is undefined behaviour; 1e9 itself still passes.
        if (value != std::floor(value) || std::abs(value) > 1e9) fail(key, "un entero");
        out = static_cast<int>(value);
    }
    static void read(const Json& j, std::string_view key, bool& out) {
        if (!j.is_boolean()) fail(key, "un valor lógico");
        out = j.get<bool>();
    }
    static void read(const Json& j, std::string_view key, std::string& out) {
        if (!j.is_string()) fail(key, "un texto");
        out = j.get<std::string>();
    }
    // Takes a value of any JSON type unchanged, so `key` is not needed for an error.
    static void read(const Json& j, std::string_view, Json& out) { out = j; }
    template <class T>
    static void read(const Json& j, std::string_view key, std::optional<T>& out) {
        // Reached only when the key is present. A null in the file is not taken as absence: it
        // goes on to T's own conversion, which refuses it for a number or a text.
        T value{};
        read(j, key, value);
        out = std::move(value);
    }
    template <class T> static void read(const Json& j, std::string_view key, std::vector<T>& out) {
        if (!j.is_array()) fail(key, "una lista");
        // Drops whatever the record's default held, so the file's list replaces it instead of
        // being appended to it.
        out.clear();
        out.reserve(j.size());
        // Each element is created in place and then filled. Elements have no name of their own, so
        // an error inside a plain list names the list's key.
        for (const auto& element : j)
            read(element, key, out.emplace_back());
    }
    template <class T> static void read(const Json& j, std::string_view key, Shared<T>& out) {
        // Filled completely before it is wrapped, so a failed read creates no shared node.
        T value{};
        read(j, key, value);
        out = Shared<T>(std::move(value));
    }
    static void read(const Json& j, std::string_view key, Item& out) {
        if (!j.is_object()) fail(key, "un objeto");
        // The kind is looked up before any other field, so "type" may stand anywhere in the
        // object. A missing one gives the same error as one that is not text.
        const auto type = j.find("type");
        if (type == j.end() || !type->is_string()) fail("type", "un texto");
        if (*type == "media") {
            out = readRecord<MediaItem>(j, key);
        } else if (*type == "text") {
            out = readRecord<TextItem>(j, key);
        } else {
            // Unlike an unknown key, an unknown kind is not kept aside: the exception ends the
            // reading of the whole document.
            fail("type", "«media» ni «text»");
        }
    }
    static void read(const Json& j, std::string_view key, MediaMap& out) {
        if (!j.is_object()) fail(key, "un objeto");
        out.clear();
        // The entry is filed under the JSON key; the id inside the record is read separately as an
        // ordinary field.
        for (const auto& [id, value] : j.items())
            out.emplace_back(id, Shared<MediaAsset>(readRecord<MediaAsset>(value, key)));
    }
    // Takes part in overload resolution only when T has a fields table, because the return type
    // names that call. This is how a record nested in another record is read.
    template <class T>
    static auto read(const Json& j, std::string_view key, T& out)
        -> decltype(fields((T*)nullptr), void()) {
        out = readRecord<T>(j, key);
    }

    // Fills a record in two passes, first over the table for absent optionals and then over the
    // file's keys. For Filter, {"id":"a","z":1} sets id, leaves intensity at its default and puts
    // z in extra.
    template <class T> static T readRecord(const Json& j, std::string_view key) {
        if (!j.is_object()) fail(key, "un objeto");
        T out{};
        auto all = fields((T*)nullptr);
        // The writer omits an empty optional, so absence has to mean empty here. Without this pass
        // an optional whose default holds a value would come back filled after being saved empty.
        // Other absent fields keep their defaults.
        std::apply([&](const auto&... field) { (clearIfAbsent(j, out, field), ...); }, all);
        for (const auto& [name, value] : j.items()) {
            // The fold tries the entries in table order and stops at the first that claims the
            // key. A claimed key with a wrong value throws, so it cannot slip into extra.
            const bool known = std::apply(
                [&](const auto&... field) { return (readField(name, value, out, field) || ...); },
                all);
            if (known) continue;
            // Made an object only when there is something to keep; the writer uses the same test
            // to tell whether there are extras.
            if (!out.extra.is_object()) out.extra = Json::object();
            out.extra[name] = value;
        }
        return out;
    }
    template <class T, class P>
    static void clearIfAbsent(const Json& j, T& out, const Member<P>& field) {
        using Value = std::remove_reference_t<decltype(out.*field.pointer)>;
        // The test is made at compile time because fields that are not optional may have no
        // reset() to call.
        if constexpr (IsOptional<Value>::value)
            if (!j.contains(field.key)) (out.*field.pointer).reset();
    }
    template <class T> static void clearIfAbsent(const Json&, T&, const TypeTag&) {}
    template <class T, class P>
    static bool readField(std::string_view key, const Json& value, T& out, const Member<P>& field) {
        if (key != field.key) return false;
        read(value, key, out.*field.pointer);
        return true;
    }
    template <class T>
    static bool readField(std::string_view key, const Json&, T&, const TypeTag&) {
        // Claims the key without storing it; otherwise "type" would land in extra as unknown. Its
        // value was already checked when the Item reader chose the record.
        return key == "type";
    }

    // Writing.
    static Json write(double value) { return value; }
    static Json write(int value) { return value; }
    static Json write(bool value) { return value; }
    static Json write(const std::string& value) { return value; }
    static Json write(const Json& value) { return value; }
    template <class T> static Json write(const std::vector<T>& list) {
        // An explicit array, so that an empty list is written as []; a default Json is null, which
        // the list reader refuses.
        Json out = Json::array();
        for (const auto& element : list)
            out.push_back(write(element));
        return out;
    }
    // Sharing is not recorded in the file: a node held in two places is written out twice and read
    // back as two separate nodes.
    template <class T> static Json write(const Shared<T>& node) { return write(*node); }
    static Json write(const Item& item) {
        // Either kind goes through its own table, whose tag entry adds the "type" key that the
        // reader needs.
        return std::visit([](const auto& record) { return writeRecord(record); }, item);
    }
    static Json write(const MediaMap& media) {
        Json out = Json::object();
        for (const auto& [id, record] : media)
            out[id] = writeRecord(*record);
        return out;
    }
    // Limited to types with a fields table in the same way as the matching read, so adding a table
    // enables both directions.
    template <class T> static auto write(const T& record) -> decltype(fields((T*)nullptr), Json()) {
        return writeRecord(record);
    }

    template <class T> static Json writeRecord(const T& record) {
        Json out = Json::object();
        std::apply([&](const auto&... field) { (writeField(out, record, field), ...); },
                   fields((T*)nullptr));
        // Extras come after the table's fields, and a key already written wins over an extra of
        // the same name. Extra is not an object when reading met no unknown key, and then nothing
        // is added.
        if (record.extra.is_object())
            for (const auto& [key, value] : record.extra.items())
                if (!out.contains(key)) out[key] = value;
        return out;
    }
    template <class T, class P>
    static void writeField(Json& out, const T& record, const Member<P>& field) {
        const auto& value = record.*field.pointer;
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (IsOptional<Value>::value) {
            // An empty optional leaves its key out instead of writing null, which the reader would
            // pass on to T's conversion.
            if (value) out[std::string(field.key)] = write(*value);
        } else {
            out[std::string(field.key)] = write(value);
        }
    }
    template <class T> static void writeField(Json& out, const T&, const TypeTag& tag) {
        out["type"] = tag.value;
    }
};

// A non-finite number would be written as null, which no reader takes for a
// number: the project would vanish from the list after a save that
// succeeded. Refused instead, so the previous file stays.
void emitNumber(double value, std::string_view key, std::string& out) {
    if (!std::isfinite(value))
        throw ProjectFormatError("el campo «" + std::string(key) + "» no es un número finito");
    // Enough for any finite double: the longest shortest form has 24 characters, as in
    // -1.7976931348623157e+308. That is why the result's error code is not looked at.
    char text[32];
    // Whole values up to 2^53 are exact in a double and read back as the same.
    const bool whole = value == std::floor(value) && std::abs(value) < 9007199254740992.0;
    // 30.0 is printed as 30 and 0.1 as 0.1; a whole value from 2^53 up takes the double form, so
    // the cast to long long cannot overflow. Negative zero comes out as 0. to_chars ignores the
    // locale, so the decimal mark is a point everywhere.
    const auto result = whole
                            ? std::to_chars(text, text + sizeof text, static_cast<long long>(value))
                            : std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// `key` is the name of the nearest field around value, for the error.
void emit(const Json& value, std::string_view key, std::string& out) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [name, element] : value.items()) {
            if (!first) out += ',';
            first = false;
            // Printing the name as a JSON string adds the quotes and escapes. With the replace
            // handler, bytes that are not valid UTF-8 become U+FFFD, where the default handler
            // would throw.
            out += Json(name).dump(-1, ' ', false, Json::error_handler_t::replace);
            out += ':';
            // The element's own name goes down with it, so an error names the innermost field.
            emit(element, name, out);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            // Elements have no name, so the list's key is passed on.
            emit(element, key, out);
        }
        out += ']';
        return;
    }
    // Only floats need the finite check and the shorter form. Integers take the default branch and
    // never pass through a double, so a large one kept in extra retains all its digits.
    case Json::value_t::number_float:
        emitNumber(value.get<double>(), key, out);
        return;
    default:
        // Texts, integers, booleans and null are leaves, which the library prints without
        // recursion.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
}

} // namespace

std::string writeCompactJson(const Json& value) {
    std::string out;
    // There is no field around the outermost value, so a non-finite number there, or in a list
    // there, is reported with an empty name.
    emit(value, "", out);
    return out;
}

std::string writeProjectJson(const Project& project) {
    // The text is returned only once the whole tree has been printed; if a number is refused, the
    // caller gets the exception and no partial text.
    return writeCompactJson(Codec::writeRecord(project));
}

Project readProjectJson(std::string_view text) {
    Json document;
    try {
        // The callback runs during parsing, so a document nested too deeply is given up before the
        // rest is built. Returning true keeps the value; false would drop it from the result.
        document = Json::parse(text, [](int depth, Json::parse_event_t event, Json& parsed) {
            if (depth > kMaxDepth) throw ProjectFormatError("el documento está demasiado anidado");
            // 1e400 parses as infinity, which could never be written back.
            if (event == Json::parse_event_t::value && parsed.is_number_float() &&
                !std::isfinite(parsed.get<double>()))
                throw ProjectFormatError("un número no es finito");
            return true;
        });
    } catch (const Json::exception& error) {
        // Gives callers one exception type for malformed text. A ProjectFormatError thrown by the
        // callback is not a Json::exception, so it passes this handler with its own message.
        throw ProjectFormatError(std::string("no es JSON válido: ") + error.what());
    }
    // The file name stands in for a field name, so a root that is a list, for example, is reported
    // as "el campo «project.json» no es un objeto".
    return Codec::readRecord<Project>(document, "project.json");
}

} // namespace ruvo
