#pragma once
// User data: a map from text keys to values of any type that archive readers
// and writers, clipboard items and other framework objects carry for their
// callers (a manifest, a drop name, a promised path).
//
// Values are copied with the object; a reader casts them back with
// boost::any_cast, which throws boost::bad_any_cast for another type.
// Owned by its object and used on that object's thread.

#include <boost/any.hpp>

#include <map>
#include <string>

class AM_UserDataMixIn {
public:
    using UserData = std::map<std::string, boost::any>;

    /// [owner's thread] Stores `value` under `key`, replacing an older value.
    void setUserData(const std::string& key, boost::any value) { userData[key] = std::move(value); }
    /// [owner's thread] The value under `key`, or null when there is none.
    const boost::any* findUserData(const std::string& key) const
    {
        const auto found = userData.find(key);
        return found == userData.end() ? nullptr : &found->second;
    }

    UserData userData;

protected:
    ~AM_UserDataMixIn() = default;
};
