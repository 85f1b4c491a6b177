// tallowin-mcp-helper: started by AI tools as their MCP server.
int main()
{
    return 0;
}
