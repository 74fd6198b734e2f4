// The thin members of VySquirrel::NativeAPI, one row per Squirrel function. The class header
// declares them from this table and the source file defines them from it, so a row is the whole
// member. Members whose arguments or results differ from the C function are written by hand.
//
// VY_SQ_GUARDED(Member, function, (parameters), (arguments)): the result is tested and a failure
//   raises NativeAPIException naming the function; returns the result.
// VY_SQ_FORWARD(result, Member, function, (parameters), (arguments)): returns what the function returns.
// VY_SQ_STATIC(result, Member, function, (parameters), (arguments)): the same without a machine.
// In the arguments, vm is the machine's handle.

// Machine
VY_SQ_FORWARD(void, Close, sq_close, (), (vm))
VY_SQ_FORWARD(HSQUIRRELVM, NewThread, sq_newthread, (int32_t initialStackSize), (vm, initialStackSize))
VY_SQ_FORWARD(void, SetErrorHandler, sq_seterrorhandler, (), (vm))
VY_SQ_FORWARD(void, SetForeignPtr, sq_setforeignptr, (SQUserPointer p), (vm, p))
VY_SQ_FORWARD(SQUserPointer, GetForeignPtr, sq_getforeignptr, (), (vm))
VY_SQ_FORWARD(void, SetSharedForeignPtr, sq_setsharedforeignptr, (SQUserPointer p), (vm, p))
VY_SQ_FORWARD(SQUserPointer, GetSharedForeignPtr, sq_getsharedforeignptr, (), (vm))
VY_SQ_FORWARD(void, SetVMReleaseHook, sq_setvmreleasehook, (SQRELEASEHOOK hook), (vm, hook))
VY_SQ_FORWARD(SQRELEASEHOOK, GetVMReleaseHook, sq_getvmreleasehook, (), (vm))
VY_SQ_FORWARD(void, SetSharedReleaseHook, sq_setsharedreleasehook, (SQRELEASEHOOK hook), (vm, hook))
VY_SQ_FORWARD(SQRELEASEHOOK, GetSharedReleaseHook, sq_getsharedreleasehook, (), (vm))
VY_SQ_FORWARD(void, SetPrintFunc, sq_setprintfunc, (SQPRINTFUNCTION print, SQPRINTFUNCTION error), (vm, print, error))
VY_SQ_FORWARD(SQPRINTFUNCTION, GetPrintFunc, sq_getprintfunc, (), (vm))
VY_SQ_FORWARD(SQPRINTFUNCTION, GetErrorFunc, sq_geterrorfunc, (), (vm))
VY_SQ_GUARDED(SuspendVM, sq_suspendvm, (), (vm))
VY_SQ_GUARDED(WakeUpVM, sq_wakeupvm, (bool resumedReturn, bool returnValue, bool raiseError, bool throwError),
              (vm, resumedReturn, returnValue, raiseError, throwError))
VY_SQ_FORWARD(SQInteger, GetVMState, sq_getvmstate, (), (vm))

// Compiler
VY_SQ_FORWARD(void, EnableDebugInfo, sq_enabledebuginfo, (bool enable), (vm, enable))
VY_SQ_FORWARD(void, NotifyAllExceptions, sq_notifyallexceptions, (bool enable), (vm, enable))
VY_SQ_FORWARD(void, SetCompilerErrorHandler, sq_setcompilererrorhandler, (SQCOMPILERERROR handler), (vm, handler))

// Stack
VY_SQ_FORWARD(void, Push, sq_push, (int32_t index), (vm, index))
VY_SQ_FORWARD(void, Pop, sq_pop, (int32_t count), (vm, count))
VY_SQ_FORWARD(void, PopTop, sq_poptop, (), (vm))
VY_SQ_FORWARD(void, Remove, sq_remove, (int32_t index), (vm, index))
VY_SQ_FORWARD(SQInteger, GetTop, sq_gettop, (), (vm))
VY_SQ_FORWARD(void, SetTop, sq_settop, (int32_t top), (vm, top))
VY_SQ_FORWARD(SQRESULT, ReserveStack, sq_reservestack, (int32_t size), (vm, size))
VY_SQ_FORWARD(SQInteger, Cmp, sq_cmp, (), (vm))
VY_SQ_FORWARD(void, Move, sq_move, (HSQUIRRELVM source, int32_t index), (vm, source, index))

// Object creation
VY_SQ_FORWARD(SQUserPointer, NewUserData, sq_newuserdata, (uint32_t size), (vm, size))
VY_SQ_FORWARD(void, NewTable, sq_newtable, (), (vm))
VY_SQ_FORWARD(void, NewTableEx, sq_newtableex, (int32_t capacity), (vm, capacity))
VY_SQ_FORWARD(void, NewArray, sq_newarray, (int32_t size), (vm, size))
VY_SQ_FORWARD(void, NewClosure, sq_newclosure, (SQFUNCTION function, uint32_t freeVariables), (vm, function, freeVariables))
VY_SQ_GUARDED(BindEnv, sq_bindenv, (int32_t index), (vm, index))
VY_SQ_GUARDED(SetClosureRoot, sq_setclosureroot, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetClosureRoot, sq_getclosureroot, (int32_t index), (vm, index))
VY_SQ_FORWARD(void, PushFloat, sq_pushfloat, (float value), (vm, value))
VY_SQ_FORWARD(void, PushBool, sq_pushbool, (bool value), (vm, value))
VY_SQ_FORWARD(void, PushUserPointer, sq_pushuserpointer, (SQUserPointer p), (vm, p))
VY_SQ_FORWARD(void, PushNull, sq_pushnull, (), (vm))
VY_SQ_FORWARD(void, PushThread, sq_pushthread, (HSQUIRRELVM thread), (vm, thread))
VY_SQ_GUARDED(TypeOf, sq_typeof, (int32_t index), (vm, index))
VY_SQ_FORWARD(SQInteger, GetSize, sq_getsize, (int32_t index), (vm, index))
VY_SQ_FORWARD(SQHash, GetHash, sq_gethash, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetBase, sq_getbase, (int32_t index), (vm, index))
VY_SQ_GUARDED(SetTypeTag, sq_settypetag, (int32_t index, SQUserPointer tag), (vm, index, tag))
VY_SQ_FORWARD(void, SetReleaseHook, sq_setreleasehook, (int32_t index, SQRELEASEHOOK hook), (vm, index, hook))
VY_SQ_FORWARD(SQRELEASEHOOK, GetReleaseHook, sq_getreleasehook, (int32_t index), (vm, index))
VY_SQ_FORWARD(SQChar*, GetScratchPad, sq_getscratchpad, (int32_t minimumSize), (vm, minimumSize))
VY_SQ_GUARDED(GetClosureName, sq_getclosurename, (int32_t index), (vm, index))
VY_SQ_GUARDED(SetInstanceUp, sq_setinstanceup, (int32_t index, SQUserPointer p), (vm, index, p))
VY_SQ_GUARDED(SetClassUDSize, sq_setclassudsize, (int32_t index, int32_t size), (vm, index, size))
VY_SQ_GUARDED(NewClass, sq_newclass, (bool hasBase), (vm, hasBase))
VY_SQ_GUARDED(CreateInstance, sq_createinstance, (int32_t index), (vm, index))
VY_SQ_GUARDED(SetAttributes, sq_setattributes, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetAttributes, sq_getattributes, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetClass, sq_getclass, (int32_t index), (vm, index))
VY_SQ_FORWARD(void, WeakRef, sq_weakref, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetByHandle, sq_getbyhandle, (int32_t index, const HSQMEMBERHANDLE& handle), (vm, index, &handle))
VY_SQ_GUARDED(SetByHandle, sq_setbyhandle, (int32_t index, const HSQMEMBERHANDLE& handle), (vm, index, &handle))

// Object manipulation
VY_SQ_FORWARD(void, PushRootTable, sq_pushroottable, (), (vm))
VY_SQ_FORWARD(void, PushRegistryTable, sq_pushregistrytable, (), (vm))
VY_SQ_FORWARD(void, PushConstTable, sq_pushconsttable, (), (vm))
VY_SQ_GUARDED(SetRootTable, sq_setroottable, (), (vm))
VY_SQ_GUARDED(SetConstTable, sq_setconsttable, (), (vm))
VY_SQ_GUARDED(NewSlot, sq_newslot, (int32_t index, bool isStatic), (vm, index, isStatic))
VY_SQ_GUARDED(DeleteSlot, sq_deleteslot, (int32_t index, bool pushValue), (vm, index, pushValue))
VY_SQ_GUARDED(Set, sq_set, (int32_t index), (vm, index))
VY_SQ_GUARDED(Get, sq_get, (int32_t index), (vm, index))
VY_SQ_GUARDED(RawGet, sq_rawget, (int32_t index), (vm, index))
VY_SQ_GUARDED(RawSet, sq_rawset, (int32_t index), (vm, index))
VY_SQ_GUARDED(RawDeleteSlot, sq_rawdeleteslot, (int32_t index, bool pushValue), (vm, index, pushValue))
VY_SQ_GUARDED(NewMember, sq_newmember, (int32_t index, bool isStatic), (vm, index, isStatic))
VY_SQ_GUARDED(RawNewMember, sq_rawnewmember, (int32_t index, bool isStatic), (vm, index, isStatic))
VY_SQ_GUARDED(ArrayAppend, sq_arrayappend, (int32_t index), (vm, index))
VY_SQ_GUARDED(ArrayPop, sq_arraypop, (int32_t index, bool pushValue), (vm, index, pushValue))
VY_SQ_GUARDED(ArrayResize, sq_arrayresize, (int32_t index, int32_t size), (vm, index, size))
VY_SQ_GUARDED(ArrayReverse, sq_arrayreverse, (int32_t index), (vm, index))
VY_SQ_GUARDED(ArrayRemove, sq_arrayremove, (int32_t index, int32_t item), (vm, index, item))
VY_SQ_GUARDED(ArrayInsert, sq_arrayinsert, (int32_t index, int32_t position), (vm, index, position))
VY_SQ_GUARDED(SetDelegate, sq_setdelegate, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetDelegate, sq_getdelegate, (int32_t index), (vm, index))
VY_SQ_GUARDED(Clone, sq_clone, (int32_t index), (vm, index))
VY_SQ_GUARDED(SetFreeVariable, sq_setfreevariable, (int32_t index, uint32_t number), (vm, index, number))
VY_SQ_GUARDED(Next, sq_next, (int32_t index), (vm, index))
VY_SQ_GUARDED(GetWeakRefVal, sq_getweakrefval, (int32_t index), (vm, index))
VY_SQ_GUARDED(Clear, sq_clear, (int32_t index), (vm, index))

// Calls
VY_SQ_GUARDED(Call, sq_call, (int32_t parameters, bool returnValue, bool raiseError), (vm, parameters, returnValue, raiseError))
VY_SQ_GUARDED(Resume, sq_resume, (bool returnValue, bool raiseError), (vm, returnValue, raiseError))
VY_SQ_GUARDED(GetCallee, sq_getcallee, (), (vm))
VY_SQ_FORWARD(SQRESULT, ThrowObject, sq_throwobject, (), (vm))
VY_SQ_FORWARD(void, ResetError, sq_reseterror, (), (vm))
VY_SQ_FORWARD(void, GetLastError, sq_getlasterror, (), (vm))

// Raw objects
VY_SQ_FORWARD(void, PushObject, sq_pushobject, (const HSQOBJECT& object), (vm, object))
VY_SQ_FORWARD(void, AddRef, sq_addref, (HSQOBJECT& object), (vm, &object))
VY_SQ_FORWARD(bool, Release, sq_release, (HSQOBJECT& object), (vm, &object))
VY_SQ_FORWARD(SQUnsignedInteger, GetRefCount, sq_getrefcount, (HSQOBJECT& object), (vm, &object))
VY_SQ_FORWARD(SQUnsignedInteger, GetVMRefCount, sq_getvmrefcount, (const HSQOBJECT& object), (vm, &object))
VY_SQ_STATIC(void, ResetObject, sq_resetobject, (HSQOBJECT& object), (&object))
VY_SQ_STATIC(bool, ObjToBool, sq_objtobool, (const HSQOBJECT& object), (&object))
VY_SQ_STATIC(SQInteger, ObjToInteger, sq_objtointeger, (const HSQOBJECT& object), (&object))
VY_SQ_STATIC(float, ObjToFloat, sq_objtofloat, (const HSQOBJECT& object), (&object))
VY_SQ_STATIC(SQUserPointer, ObjToUserPointer, sq_objtouserpointer, (const HSQOBJECT& object), (&object))

// Garbage collection and serialisation
VY_SQ_FORWARD(SQInteger, CollectGarbage, sq_collectgarbage, (), (vm))
VY_SQ_GUARDED(ResurrectUnreachable, sq_resurrectunreachable, (), (vm))
VY_SQ_GUARDED(WriteClosure, sq_writeclosure, (SQWRITEFUNC write, SQUserPointer p), (vm, write, p))
VY_SQ_GUARDED(ReadClosure, sq_readclosure, (SQREADFUNC read, SQUserPointer p), (vm, read, p))

// Memory
VY_SQ_STATIC(void*, Malloc, sq_malloc, (SQUnsignedInteger size), (size))
VY_SQ_STATIC(void*, Realloc, sq_realloc, (void* p, SQUnsignedInteger oldSize, SQUnsignedInteger newSize), (p, oldSize, newSize))
VY_SQ_STATIC(void, Free, sq_free, (void* p, SQUnsignedInteger size), (p, size))

// Debugging
VY_SQ_FORWARD(void, SetDebugHook, sq_setdebughook, (), (vm))
VY_SQ_FORWARD(void, SetNativeDebugHook, sq_setnativedebughook, (SQDEBUGHOOK hook), (vm, hook))

// Standard library: auxiliary, blob, io, math, string, system
VY_SQ_FORWARD(void, SetErrorHandlers, sqstd_seterrorhandlers, (), (vm))
VY_SQ_FORWARD(void, PrintCallStack, sqstd_printcallstack, (), (vm))
VY_SQ_FORWARD(SQUserPointer, CreateBlob, sqstd_createblob, (int32_t size), (vm, size))
VY_SQ_FORWARD(SQInteger, GetBlobSize, sqstd_getblobsize, (int32_t index), (vm, index))
VY_SQ_GUARDED(RegisterBlobLib, sqstd_register_bloblib, (), (vm))
VY_SQ_STATIC(SQInteger, FRead, sqstd_fread, (SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file), (buffer, size, count, file))
VY_SQ_STATIC(SQInteger, FWrite, sqstd_fwrite, (SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file), (buffer, size, count, file))
VY_SQ_STATIC(SQInteger, FSeek, sqstd_fseek, (SQFILE file, SQInteger offset, SQInteger origin), (file, offset, origin))
VY_SQ_STATIC(SQInteger, FTell, sqstd_ftell, (SQFILE file), (file))
VY_SQ_STATIC(SQInteger, FFlush, sqstd_fflush, (SQFILE file), (file))
VY_SQ_STATIC(SQInteger, FClose, sqstd_fclose, (SQFILE file), (file))
VY_SQ_STATIC(SQInteger, FEof, sqstd_feof, (SQFILE file), (file))
VY_SQ_GUARDED(CreateFile, sqstd_createfile, (SQFILE file, bool own), (vm, file, own))
VY_SQ_GUARDED(RegisterIOLib, sqstd_register_iolib, (), (vm))
VY_SQ_GUARDED(RegisterMathLib, sqstd_register_mathlib, (), (vm))
VY_SQ_GUARDED(RegisterStringLib, sqstd_register_stringlib, (), (vm))
VY_SQ_FORWARD(SQInteger, RegisterSystemLib, sqstd_register_systemlib, (), (vm))
VY_SQ_STATIC(void, RexFree, sqstd_rex_free, (SQRex* expression), (expression))
VY_SQ_STATIC(SQInteger, RexGetSubExpCount, sqstd_rex_getsubexpcount, (SQRex* expression), (expression))
