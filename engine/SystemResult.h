#pragma once

namespace zandrel {

// How one call to the system went: a success, or a failure with the system's own code for why (errno,
// or Windows' error), taken from the failing call itself, so that no later call can put another reason
// in its place.
class CSystemResult {
public:
    // A call that succeeded.
    CSystemResult() = default;

    // A call that failed, for the system's reason code.
    static CSystemResult Failure(int code)
    {
        CSystemResult result;
        result.m_failed = true;
        result.m_code = code;
        return result;
    }

    // Whether the call succeeded.
    explicit operator bool() const { return !m_failed; }

    // The system's code for why the call failed; 0 when it succeeded.
    int Code() const { return m_code; }

private:
    bool m_failed = false;
    int m_code = 0;
};

}  // namespace zandrel
