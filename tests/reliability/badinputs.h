#pragma once

namespace kvt::test {

// The texts users type, or paste, into the windows' boxes, one row each, with what each box
// makes of them. Columns:
//   text               the box text
//   channelAfterClick  the channel selector box after one click on it
//   unitsPolled        the first four units an auto scan polls with that number of units
//   onLine             the bytes the text becomes in a frame (Latin-1; "?" for what has none)
//   portResult         "port 3" when the text names port 3, or the message that ends the program
void addBadInputTable();

} // namespace kvt::test
