#pragma once

// The person's decision profile as kept on this computer. Until the decision profile is built
// this default keeps nothing.
class UserProfileStore
{
public:
    virtual ~UserProfileStore() = default;
    // Reads the profile file again (after the identity purge removed it: the empty profile).
    virtual void loadFromDisk() { }
};
