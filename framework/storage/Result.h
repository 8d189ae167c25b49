#pragma once
// ResultInt and ResultBool: the single shared result object of each type. Profile queries and spend
// operations return a reference to it; read `.value` at once, since the next Set of the same type
// overwrites it. (Copy the value, not the reference, when it must survive another call.)

namespace Dorvek {

class ResultInt {
  public:
    int value = 0;
    // Stores `v` into the shared instance and returns it.
    static ResultInt& Set(int v);
    static ResultInt& Instance();
};

class ResultBool {
  public:
    bool value = false;
    static ResultBool& Set(bool v);
    static ResultBool& Instance();
};

}  // namespace Dorvek
