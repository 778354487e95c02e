#pragma once
// Application-wide options, stored per user. The program keeps them in a
// wxFileConfig file (platform/ui/WxProfile) that its application context
// hands to whatever reads them; tests use MemoryProfile.
#include <map>
#include <optional>
#include <string>

namespace ferrolyn {

class Profile {
public:
    virtual ~Profile() = default;
    virtual std::optional<std::string> ReadString(const std::string& section, const std::string& key) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual void Flush() {}

    // An entry that is missing or not a whole number reads as the default.
    int GetInt(const std::string& section, const std::string& key, int def) const;
    void WriteInt(const std::string& section, const std::string& key, int value);
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
};

class MemoryProfile : public Profile {
public:
    std::optional<std::string> ReadString(const std::string& section, const std::string& key) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    const std::map<std::string, std::map<std::string, std::string>>& Sections() const { return sections_; }

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace ferrolyn
