#pragma once
// The equation-set document: the lines of a ".tw4equ" file, or of an
// ".EQX" file of the previous generation, which is converted as it loads and
// is saved only under a new ".tw4equ" name. Pulled from and pushed to the
// controller as a whole through the file transfer.
#include <string>

#include "document/ui/CAuxDocument.h"
#include "equations/EquationSet.h"

namespace ferrolyn {

class Dictionary;

class CEquationDoc : public CAuxDocument {
public:
    CEquationDoc();

    EquationSet& Set() { return set_; }
    const EquationSet& Set() const { return set_; }
    // The program's data dictionary, which the lines' references name.
    const Dictionary& Dict() const;

protected:
    // An empty set, modified, so that closing it asks.
    bool MakeNew() override;
    bool ReadFile(const std::string& path, bool& converted) override;
    // The whole file is built beside the target and renamed over it.
    bool WriteFile(const std::string& path) override;

private:
    EquationSet set_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CEquationDoc);
};

}  // namespace ferrolyn
