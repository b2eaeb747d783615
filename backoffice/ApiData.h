#pragma once

// What an endpoint answers as the envelope's "data": a JSON document, or JSON text already written.
// The long lists are written as text straight from their statement: building a document of every
// row and then serialising it took most of the time of a large list.

#include <nlohmann/json.hpp>

#include <string>

namespace backoffice
{

class Statement;

class ApiData
{
public:
    // Implicit, so handlers that build a document return it as before.
    ApiData(nlohmann::ordered_json json) : FJson(std::move(json)) {}

    // Every remaining row of the statement as a JSON array, written exactly as the document that
    // ApiSupport::Rows builds would be serialised.
    static ApiData RowsOf(Statement& st);

    // The compact JSON text of the data between `prefix` and `suffix`. Takes written text over
    // rather than copying it: a long list is one large buffer.
    std::string Wrap(const std::string& prefix, const std::string& suffix) &&;

private:
    ApiData() = default;
    nlohmann::ordered_json FJson;
    std::string FText;
    bool FIsText = false;
};

// The compact text of a document as every reply writes it (invalid UTF-8 replaced, not refused).
std::string DumpJson(const nlohmann::ordered_json& json);

} // namespace backoffice
