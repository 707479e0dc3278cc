// The document validator object: an embedded-browser event listener that drives a validation
// engine, which talks to the validation service through an HTTP client. Only how the object
// is put together and taken apart lives here; validating belongs to the validators.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct QZBrowserEvent;
class KorbaDoc;

// The embedded browser's event listener shape.
template <class Event, class Code>
class Listener {
public:
    virtual ~Listener() = default;
    virtual void OnEvent(Event event, Code code) {}
};

// The validation engine.
class CoValidator {
public:
    virtual ~CoValidator() = default;
};

// The HTTP client of the validation service; it can hand out further shared owners of itself.
class ValidatorHTTPClient : public std::enable_shared_from_this<ValidatorHTTPClient> {
public:
    virtual ~ValidatorHTTPClient() = default;
    // Drops the pending request state.
    virtual void Release() {}
    std::shared_ptr<ValidatorHTTPClient> SharedOwner() { return shared_from_this(); }
};

// Where the validator gets its engine and client; the validators install theirs. The
// defaults make plain objects; an engine factory may fail and give null.
struct ValidatorParts {
    std::function<CoValidator*()> makeEngine;
    std::function<ValidatorHTTPClient*()> makeClient;
};
void SetValidatorParts(const ValidatorParts& parts);

class KorbaValidator : public Listener<const QZBrowserEvent*, const long&> {
public:
    KorbaValidator();
    ~KorbaValidator() override;
    KorbaValidator(const KorbaValidator&) = delete;
    KorbaValidator& operator=(const KorbaValidator&) = delete;

    CoValidator* Engine() const { return m_engine; }
    const std::shared_ptr<ValidatorHTTPClient>& Client() const { return m_client; }

private:
    int32_t m_count1 = 0;
    int32_t m_count2 = 0;
    CoValidator* m_engine = nullptr;   // owned
    std::shared_ptr<ValidatorHTTPClient> m_client;
    uint8_t m_flag1 = 0;
    uint8_t m_flag2 = 0;
    uint8_t m_flag3 = 0;
    std::u16string m_text;
    KorbaDoc* m_document = nullptr;
};
