#pragma once
// The online half of editing one parameter: the value goes to the
// controller at once ("DC"), then a changed security level ("XW"); a
// refused value is not kept in the document.
#include <string>

namespace ferrolyn {

class CDirectory;
class CParam;
class TransferAllHost;

// Edits slot `slot` of `param` in `directory` on a live link. False when the
// user declined the ConfirmWrites question (nothing changed). A value the
// controller did not take is put back to `currentText`, and `level` is then
// set to -1 so that the caller does not keep a level change the controller
// never saw.
bool WriteParamOnline(TransferAllHost& host, CDirectory& directory, CParam& param, int slot,
                      const std::string& currentText, const std::string& newText, int& level);

}  // namespace ferrolyn
