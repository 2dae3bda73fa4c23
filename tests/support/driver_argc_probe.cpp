// Exits with its argument count. Started with an empty argument vector, it
// shows whether the kernel hands such a program an argument 0 of its own.
int main(int argc, char**)
{
    return argc;
}
