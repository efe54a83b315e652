#pragma once
// `motostunt records [--json]`: the best ride of every level and bike from the data folder.
namespace app {

int printRecords(bool json);

}  // namespace app
