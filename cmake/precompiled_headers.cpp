// The object each precompiled header of the sanitizer build is made with (cmake/VistrelTargets.cmake).
