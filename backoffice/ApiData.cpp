#include "ApiData.h"

#include "Database.h"

#include <vector>

namespace backoffice
{

namespace
{
// Printable ASCII without the two characters JSON escapes: written as it stands. Anything else goes
// through the library, so escapes and the handling of invalid UTF-8 stay the same as in a document.
bool IsPlainText(const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\')
            return false;
    }
    return true;
}

void AppendString(std::string& out, const std::string& text)
{
    if (IsPlainText(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += DumpJson(nlohmann::ordered_json(text));
    }
}
} // namespace

std::string DumpJson(const nlohmann::ordered_json& json)
{
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ApiData ApiData::RowsOf(Statement& st)
{
    // Member names with their quotes and colon, written once.
    std::vector<std::string> names;
    for (int c = 0; c < st.ColumnCount(); ++c) {
        std::string name;
        AppendString(name, st.ColumnName(c));
        names.push_back(name + ':');
    }
    ApiData data;
    data.FIsText = true;
    std::string& out = data.FText;
    out += '[';
    bool firstRow = true;
    while (st.Step()) {
        out += firstRow ? "{" : ",{";
        firstRow = false;
        for (int c = 0; c < static_cast<int>(names.size()); ++c) {
            if (c > 0)
                out += ',';
            out += names[c];
            switch (st.ColumnKind(c)) {
            case Statement::Kind::Integer:
                out += std::to_string(st.Integer(c));
                break;
            case Statement::Kind::Real:
                out += DumpJson(nlohmann::ordered_json(st.Real(c)));
                break;
            case Statement::Kind::Null:
                out += "\"\"";
                break;
            default:
                AppendString(out, st.Text(c));
                break;
            }
        }
        out += '}';
    }
    out += ']';
    return data;
}

std::string ApiData::Wrap(const std::string& prefix, const std::string& suffix) &&
{
    std::string out = FIsText ? std::move(FText) : DumpJson(FJson);
    out.insert(0, prefix);
    out += suffix;
    return out;
}

} // namespace backoffice
