/*
 * Turns each row of the findings list into a Finding and prints it as one TSV or JSON line. Fields
 * are written as they stand. The stream is flushed at the end, so a reader of out has the whole
 * list before the run goes on to repair or export.
 */
#include "tools/cli/FindingsOutput.h"

#include <nlohmann/json.hpp>

#include "scan/Routines.h"
#include "ui/ListView.h"

namespace qv::cli {
namespace {

void PrintTsv(const Finding& finding, std::ostream& out) {
  out << finding.category << '\t' << finding.location << '\t' << finding.value << '\t'
      << finding.cause << '\t' << finding.priority << '\n';
}

void PrintJson(const Finding& finding, std::ostream& out) {
  // ordered_json keeps keys in insertion order, so every line lists category, location, value,
  // cause and priority in that order.
  const nlohmann::ordered_json object = {{"category", finding.category},
                                         {"location", finding.location},
                                         {"value", finding.value},
                                         {"cause", finding.cause},
                                         {"priority", finding.priority}};
  // Registry data is not always valid UTF-8: a bad byte becomes U+FFFD rather
  // than ending the output.
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

void PrintFindings(const ListView& findings, OutputFormat format, std::ostream& out) {
  for (const ListItem& row : findings) {
    const Finding finding = FindingOfRow(row);
    if (format == OutputFormat::Jsonl)
      PrintJson(finding, out);
    else
      PrintTsv(finding, out);
  }
  out.flush();
}

}  // namespace qv::cli
